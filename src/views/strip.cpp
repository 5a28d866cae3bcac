/*
 * Draws the bottom strip: a header with the title, the photo count and, in burst mode, a keep
 * button, then a horizontally scrolled row of cells. The row shows either the burst in
 * app.strip_burst or the displayed list app.visible, with strip_index or current as the matching
 * selection. Only the cells that strip_cells_in_view finds in the scroll are drawn, while a
 * trailing dummy keeps the scroll range as wide as the full row. A click changes the selection
 * after the child window ends; in burst mode it also moves current to the same photo in the
 * displayed list.
 */
#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "state/current_photo.h"
#include "look/icons.h"
#include "catalog/color_labels.h"
#include "look/style.h"
#include "look/widgets.h"
#include "util/counts.h"
#include "views/crop_geometry.h"
#include "state/develop_textures.h"
#include "state/displayed_list.h"
#include "views/path_position.h"
#include "views/strip.h"
#include "views/strip_layout.h"
#include "views/texture_draw.h"
#include "state/record_edits.h"

namespace vt {

namespace {

constexpr float kHeaderH = 28.0f;

// The developed texture when the photo has develop settings, else its thumbnail.
TextureHandle strip_texture(AppState& app, const std::string& path) {
  // A null developed texture falls through to the thumbnail, which may be null too; the cell then
  // shows only its background.
  if (TextureHandle dev = developed_texture(app, path)) return dev;
  return thumbnail_of(app, path);
}

bool keep_button(ImDrawList* dl, ImVec2 a) {
  const ImVec2 b{a.x + 150.0f, a.y + 22.0f};
  ImGui::SetCursorScreenPos(a);
  const bool clicked = ImGui::InvisibleButton("##keep_photo", {150.0f, 22.0f});
  const bool hovered = ImGui::IsItemHovered();
  dl->AddRectFilled(a, b, hovered ? col::keep : col::control, 5.0f);
  dl->AddRect(a, b, col::keep, 5.0f, 0, 1.0f);
  draw_text(dl, {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f},
            hovered ? col::text : col::text_secondary, "✓ Garder cette photo", 11.0f, false,
            Anchor::Center);
  return clicked;
}

// One cell at content position `pos`; true when clicked (a double-click also
// opens the loupe).
bool strip_cell(AppState& app, ImDrawList* dl, const std::string& path, size_t pos, bool selected,
                float area_h) {
  ImGui::SetCursorPos({strip_cell_left(pos), 0.0f});
  ImGui::PushID(path.c_str());
  // The button spans the full area height, so a click above or below the 72-point cell still
  // selects it.
  bool clicked = ImGui::InvisibleButton("##c", {kStripCellW, area_h});
  // A double-click also counts as a click and switches to the loupe, so the loupe opens on the
  // clicked photo.
  if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(0)) {
    clicked = true;
    app.view_mode = ViewMode::Loupe;
  }
  ImGui::PopID();
  const ImVec2 item = ImGui::GetItemRectMin();
  // The cell is centred vertically; e.g. an area 100 tall puts its top (100 − 72) / 2 = 14 below
  // the button's.
  const float x0 = item.x, y0 = item.y + (area_h - kStripCellH) * 0.5f;
  const float x1 = x0 + kStripCellW, y1 = y0 + kStripCellH;
  dl->AddRectFilled({x0, y0}, {x1, y1}, col::control, 3.0f);

  const ImageMeta& record = record_of(app.metas, path);
  if (const TextureHandle tex = strip_texture(app, path)) {
    const auto fit = fit_cropped({x0, y0, x1, y1}, static_cast<float>(tex->width),
                                 static_cast<float>(tex->height), CropRect{});
    if (fit) draw_texture_in_cell(dl, *tex, fit->rect, fit->uv, {x0, y0, x1, y1}, 3.0f);
    // The reject veil is drawn only on cells that have a texture.
    if (record.reject) dl->AddRectFilled({x0, y0}, {x1, y1}, col::strip_reject_veil, 3.0f);
  }
  if (selected) dl->AddRect({x0, y0}, {x1, y1}, col::accent, 3.0f, 0, 1.5f);
  draw_text(dl, {x0 + 5.0f, y0 + 5.0f}, col::strip_number, strip_number(pos), size::text_tiny, true);
  if (record.color) {
    dl->AddCircleFilled({x1 - 8.0f, y0 + 8.0f}, 4.0f, col::black);
    // A colour value with no known label still gets the black dot, without the inner colour.
    if (const ColorLabel* label = color_label(record.color))
      dl->AddCircleFilled({x1 - 8.0f, y0 + 8.0f}, 3.0f, opaque(label->rgb));
  }
  for (int k = 0; k < record.stars; ++k)
    paint_star(dl, x0 + 5.0f + 8.0f * static_cast<float>(k), y1 - 7.0f, 3.5f, true, col::star);
  return clicked;
}

}  // namespace

void bottom_strip(AppState& app) {
  const bool burst = app.strip_burst.has_value();
  // Read in place rather than copied (a copy would cost every frame as much as
  // the folder is large): nothing below replaces the burst, and the displayed
  // list is only rebuilt by the burst-mode button, which reads the burst.
  const std::vector<std::string>& list = burst ? *app.strip_burst : app.visible;
  const std::optional<size_t> selected =
      burst ? std::optional<size_t>(app.strip_index) : app.current;

  const ImVec2 wp = ImGui::GetWindowPos(), ws = ImGui::GetWindowSize();
  const float x0 = wp.x, y0 = wp.y, x1 = wp.x + ws.x, y1 = wp.y + ws.y;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  hline(dl, x0, x1, y0, col::stroke);
  draw_text(dl, {x0 + 14.0f, y0 + 14.0f}, burst ? col::accent : col::text_muted,
            burst ? "RAFALE" : "PELLICULE", 11.0f, false, Anchor::LeftCenter);
  draw_text(dl, {x0 + 90.0f, y0 + 14.0f}, col::text, photo_count(list.size()),
            11.5f, true, Anchor::LeftCenter);
  if (burst && keep_button(dl, {x1 - 164.0f, y0 + 3.0f})) keep_strip_photo(app);
  hline(dl, x0, x1, y0 + kHeaderH, col::dim_stroke);

  const float area_w = x1 - x0, area_h = y1 - (y0 + kHeaderH);
  // Returns before the child window opens when the area has no size, so BeginChild and EndChild
  // stay paired.
  if (!(area_w > 0.0f && area_h > 0.0f)) return;
  ImGui::SetCursorScreenPos({x0, y0 + kHeaderH});
  std::optional<size_t> clicked;
  if (ImGui::BeginChild("##strip_cells", {area_w, area_h}, false,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
    const ImGuiIO& io = ImGui::GetIO();
    const size_t n = list.size();
    // A selection past the end of the list counts as none.
    const bool has_selection = selected && *selected < n;
    if (has_selection) {
      // With a selection the scroll is pinned to centre it every frame, so the wheel scrolls the
      // strip only when nothing is selected.
      ImGui::SetScrollX(strip_centred_scroll(*selected, n, area_w));
    } else if (ImGui::IsWindowHovered() && io.MouseWheel != 0.0f) {
      // One wheel notch moves one cell pitch (118 points); a positive wheel value scrolls left.
      ImGui::SetScrollX(ImGui::GetScrollX() - io.MouseWheel * kStripPitch);
    }
    ImDrawList* cells_dl = ImGui::GetWindowDrawList();
    const StripCells range = strip_cells_in_view(n, ImGui::GetScrollX(), area_w);
    for (size_t i = range.first; i < range.end; ++i)
      if (strip_cell(app, cells_dl, list[i], i, has_selection && i == *selected, area_h))
        clicked = i;
    // The content spans every cell, drawn or not, so the scroll range is the whole row.
    ImGui::SetCursorPos({strip_content_width(n), 0.0f});
    ImGui::Dummy({0.0f, 1.0f});
  }
  ImGui::EndChild();

  // The selection changes only after EndChild, so the cells drawn this frame still show the old
  // selection.
  if (!clicked) return;
  if (!burst) {
    app.current = *clicked;
    return;
  }
  app.strip_index = *clicked;
  // The burst photo is found in the displayed list by path; when it is absent, current keeps its
  // old value.
  if (const auto at = position_of(app.visible, list[*clicked])) app.current = at;
}

}  // namespace vt
