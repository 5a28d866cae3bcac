/*
 * Lays out and draws the filter toolbar: search field, clear-search chip, separator, one chip per
 * active filter, and the view controls at the right. toolbar_layout places them over one or more
 * rows from their measured widths. toolbar_height builds the same layout for the same filters and
 * search text to give the height the toolbar needs. The layout is computed twice per frame, before
 * and after the search field takes input.
 */
#include "panels/toolbar.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "state/app_state.h"
#include "look/bar_row.h"
#include "look/style.h"
#include "panels/view_toolbar.h"
#include "look/widgets.h"
#include "panels/filter_chips.h"
#include "state/displayed_list.h"
#include "panels/toolbar_layout.h"

namespace vt {

namespace {

constexpr const char* kClearSearch = "✕";

ToolbarWidths measure(const AppState& app, const std::vector<FilterChip>& chips) {
  ToolbarWidths w;
  // The clear chip is measured only while there is search text, because it is drawn only then.
  if (!app.search_text.empty()) w.clear_chip = chip_width(kClearSearch, false, false);
  for (const FilterChip& chip : chips)
    w.chips.push_back(chip_width(chip.text, true, chip.dot.has_value()));
  w.controls = view_toolbar_width(app);
  return w;
}

ToolbarLayout layout_of(const AppState& app, const std::vector<FilterChip>& chips, float width) {
  return toolbar_layout(width, measure(app, chips));
}

// A row of the toolbar from `at`, as BarRow places its items.
BarRow row_at(ImVec2 origin, ToolbarPlace at) {
  // The row index becomes the centre y of that toolbar row.
  return BarRow(origin.x + at.x, origin.y + toolbar_row_centre(at.row), false);
}

void filter_toolbar(AppState& app) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const std::vector<FilterChip> chips = filter_chips(app.filters);
  // The search field's width comes from a layout made before this frame's typing.
  const float search_width = layout_of(app, chips, width).search_width;
  BarRow search_row = row_at(origin, {});
  search_row.place(ImVec2(search_width, ImGui::GetFrameHeight()));
  ImGui::SetNextItemWidth(search_width);
  {
    const FieldBg field;
    if (ImGui::InputTextWithHint("##search", "Rechercher…", &app.search_text)) refresh_visible(app);
  }
  // The rest follows the search text as it stands after this frame's typing.
  const ToolbarLayout l = layout_of(app, chips, width);
  if (!app.search_text.empty()) {
    row_at(origin, l.clear_chip).place(ImVec2(chip_width(kClearSearch, false, false), 24.0f));
    if (chip_button(kClearSearch, true, false)) {
      app.search_text.clear();
      refresh_visible(app);
    }
  }
  row_at(origin, l.separator).separator(18.0f);

  // The frame loop refreshes the displayed list once the panels are done.
  for (size_t i = 0; i < chips.size(); ++i) {
    const FilterChip& chip = chips[i];
    row_at(origin, l.chips[i]).place(ImVec2(chip_width(chip.text, true, chip.dot.has_value()), 24.0f));
    // chips is a snapshot taken before this loop, so a chip cleared here is still drawn for the
    // rest of this frame.
    if (chip_button(chip.text, true, true, chip.dot)) clear_filter(app.filters, chip.filter);
  }
  // The view controls are placed from the toolbar's right edge, on the row the layout gave them.
  view_toolbar(app, origin.x + width, origin.y + toolbar_row_centre(l.controls.row));
}

}  // namespace

float toolbar_height(const AppState& app, float panel_width) {
  // The width is the panel width minus a toolbar margin on each side.
  const float width = panel_width - 2.0f * size::toolbar_margin;
  return toolbar_height_for(layout_of(app, filter_chips(app.filters), width).rows);
}

void toolbar_panel(AppState& app) {
  ImGuiWindow* win = ImGui::GetCurrentWindow();
  ImVec2 min = ImGui::GetWindowContentRegionMin(), max = ImGui::GetWindowContentRegionMax();
  ImVec2 pos = ImGui::GetWindowPos();
  float left = pos.x + min.x, right = pos.x + max.x, bottom = pos.y + max.y;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The line overhangs the side margins, which the window's own clip leaves out.
  dl->PushClipRect(win->Rect().Min, win->Rect().Max, false);
  hline(dl, left - 20.0f, right + 20.0f, bottom - 1.0f, col::stroke);
  dl->PopClipRect();
  filter_toolbar(app);
}

}  // namespace vt
