/*
 * Enters, leaves and draws the compare view, which shows photos of one list side by side at a
 * single zoom and pan. toggle_compare fills the list, pane count, selected and first index from
 * compare_start and resets zoom, pan and crop mode. leave_compare makes the selected photo current
 * when it is displayed, then clears the list and returns to the grid. compare_view runs every
 * frame: it turns input into the shared zoom and pan, splits the area into panes, asks for missing
 * previews and draws each photo or a placeholder, its outline and its caption. A list shorter than
 * two always drops the view back to the grid.
 */
#include "views/compare.h"

#include <imgui.h>

#include <algorithm>
#include <optional>

#include "state/app_state.h"
#include "state/record_edits.h"
#include "state/current_photo.h"
#include "state/previews.h"
#include "look/style.h"
#include "look/widgets.h"
#include "views/compare_layout.h"
#include "views/loupe_info.h"
#include "views/path_position.h"
#include "views/texture_draw.h"
#include "views/view_input.h"

namespace vt {

// Pressing again while the compare view is open leaves it.
void toggle_compare(AppState& app) {
  if (app.view_mode == ViewMode::Compare) {
    leave_compare(app);
    return;
  }
  const auto photo = current_photo(app);
  // Nothing changes when there is no current photo or compare_start finds fewer than two photos to
  // compare.
  if (!photo) return;
  auto start = compare_start(*photo, app.bursts, app.burst_index, app.visible, app.current);
  if (!start) return;
  app.compare_panes = start->panes;
  app.compare_selected = start->selected;
  app.compare_first = start->first;
  app.compare_list = std::move(start->list);
  // The view starts fitted and unpanned, and crop mode is turned off before the view changes.
  app.zoom = 1.0f;
  app.pan_x = app.pan_y = 0.0f;
  app.crop_mode = false;
  app.view_mode = ViewMode::Compare;
}

void leave_compare(AppState& app) {
  // Bounds check before indexing. If the selected photo is not in the displayed list, the grid
  // keeps its previous current index.
  if (app.compare_selected < app.compare_list.size()) {
    if (const auto at = position_of(app.visible, app.compare_list[app.compare_selected]))
      app.current = at;
  }
  // With the list cleared, compare_view and central_panel both fall back to the grid if the mode
  // is set again without toggle_compare.
  app.compare_list.clear();
  app.view_mode = ViewMode::Grid;
}

void compare_view(AppState& app) {
  // Same guard as central_panel, because this function can also be reached on its own.
  if (app.compare_list.size() < 2) {
    app.view_mode = ViewMode::Grid;
    return;
  }
  const ImVec2 origin = ImGui::GetCursorScreenPos(), avail = ImGui::GetContentRegionAvail();
  const RectF area{origin.x, origin.y, origin.x + avail.x, origin.y + avail.y};
  if (!area.drawable()) return;
  const ViewInput in = view_area("##compare_view", area);

  if (in.hovered && in.wheel_dy != 0.0f) app.zoom = wheel_zoom(app.zoom, in.wheel_dy);
  // Pan only once zoomed in past 1, with a small tolerance. compare_image_rect applies the pan
  // only on an axis where the picture overflows its pane.
  if (in.dragging && app.zoom > 1.001f) {
    app.pan_x += in.delta.x;
    app.pan_y += in.delta.y;
  }
  if (in.double_clicked) {
    app.zoom = 1.0f;
    app.pan_x = app.pan_y = 0.0f;
  }

  const size_t count = app.compare_list.size();
  // Never more panes than photos. For example, 4 requested panes with a list of 3 gives 3 panes.
  const auto panes = compare_pane_rects(area, std::min(app.compare_panes, count));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ZoomPan zp{app.zoom, {app.pan_x, app.pan_y}};
  for (size_t i = 0; i < panes.size(); ++i) {
    // compare_first is the list index shown in the first pane, so pane i shows list entry first +
    // i, and entries past the end are skipped.
    const size_t p = app.compare_first + i;
    if (p >= count) continue;
    const std::string path = app.compare_list[p];
    const RectF& pane = panes[i];
    const ImVec2 a{pane.x0, pane.y0}, b{pane.x1, pane.y1};
    // Asked for on every frame until the preview is cached. Meanwhile preview_or_thumbnail may
    // return a thumbnail.
    if (!app.preview_lru.contains(path)) request_decode(app, path);
    dl->AddRectFilled(a, b, col::central_bg, 4.0f);

    const TextureHandle tex = preview_or_thumbnail(app, path);
    // Without a texture, the pane says whether the preview failed or is still loading.
    if (!tex) {
      const bool failed = app.failed_previews.count(path) != 0;
      const Vec2f c = pane.centre();
      draw_text(dl, {c.x, c.y}, col::text_secondary,
                failed ? "Aperçu indisponible" : "Chargement...", 12.0f, false, Anchor::Center);
    } else {
      // The stored crop is fitted into the pane, so each photo shows only its cropped part.
      const CropRect crop = crop_rect_of(app, path);
      const auto img = compare_image_rect(pane, static_cast<float>(tex->width),
                                          static_cast<float>(tex->height), crop, zp);
      if (img) {
        // The clip keeps a zoomed or panned picture inside its own pane.
        dl->PushClipRect(a, b, true);
        draw_texture(dl, *tex, *img, crop);
        dl->PopClipRect();
      }
    }

    const bool selected = p == app.compare_selected;
    dl->AddRect(a, b, selected ? col::accent : col::stroke, 4.0f, 0, selected ? 2.0f : 1.0f);
    // The pane is chosen from the press position, not the release. The optional result equals i
    // only when a pane was hit.
    if (in.clicked && compare_pane_at(panes, in.press_pos) == i) app.compare_selected = p;

    const auto meta = app.metas.find(path);
    const std::string caption = fit_compare_caption(
        p, count, display_file_name(path), meta == app.metas.end() ? ImageMeta{} : meta->second,
        pane.width() - 8.0f, [](std::string_view t) { return text_size(t, size::text_detail).x; });
    const ImVec2 ts = text_size(caption, size::text_detail);
    // Centred on the strip's line 14 below the panes, clipped to the pane's columns.
    dl->PushClipRect({pane.x0, pane.y1}, {pane.x1, area.y1}, true);
    draw_text(dl, {compare_caption_x(pane, ts.x), area.y1 - 30.0f + 14.0f - ts.y * 0.5f},
              p == app.compare_selected ? col::text : col::text_secondary, caption, 11.5f);
    dl->PopClipRect();
  }
}

}  // namespace vt
