#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/app_state.h"
#include "app/bar_row.h"
#include "app/catalog_ops.h"
#include "app/style.h"
#include "app/view_toolbar.h"
#include "app/widgets.h"
#include "views/filter_chips.h"
#include "views/panels.h"

namespace vt {

namespace {

void filter_toolbar(AppState& app) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float right = start.x + ImGui::GetContentRegionAvail().x;
  BarRow row = BarRow::left_to_right();
  row.place(ImVec2(150.0f, ImGui::GetFrameHeight()));
  ImGui::SetNextItemWidth(150.0f);
  {
    const FieldBg field;
    if (ImGui::InputTextWithHint("##search", "Rechercher…", &app.search_text)) refresh_visible(app);
  }

  if (!app.search_text.empty()) {
    row.place(ImVec2(chip_width("✕", false, false), 24.0f));
    if (chip_button("✕", true, false)) {
      app.search_text.clear();
      refresh_visible(app);
    }
  }

  row.space(8.0f);
  row.separator(18.0f);
  row.space(8.0f);

  // The frame loop refreshes the displayed list once the panels are done.
  // In a narrow window the chips stop at the right edge, and the view controls
  // take what the chips leave.
  for (const FilterChip& chip : filter_chips(app.filters)) {
    std::optional<ImU32> dot;
    if (chip.dot) dot = IM_COL32((*chip.dot)[0], (*chip.dot)[1], (*chip.dot)[2], 255);
    const float w = chip_width(chip.text, true, dot.has_value());
    if (!row.fits(w, right)) break;
    row.place(ImVec2(w, 24.0f));
    if (chip_button(chip.text, true, true, dot)) clear_filter(app.filters, chip.filter);
  }

  // The view controls stand against the right edge, on the same centre line.
  ImGui::SetCursorScreenPos(start);
  view_toolbar(app, row.x());
}

}  // namespace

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
