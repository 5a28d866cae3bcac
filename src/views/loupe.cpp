/*
 * Draws the loupe: the current photo fitted into the view with zoom and pan, an info box, a zoom
 * box and the tools, or in crop mode the crop overlay and controls. Each frame loupe_view asks for
 * a decode and for EXIF when they are missing, resets zoom and pan when the photo changes, then
 * picks a texture: the live develop, the automatic develop while the Auto tool is on, and finally
 * the preview or thumbnail. Pointer input changes app.zoom and the pan only outside crop mode, and
 * fit_loupe's pan replaces the stored one.
 */
#include "views/loupe.h"

#include <imgui.h>

#include <algorithm>
#include <optional>

#include "state/app_state.h"
#include "state/record_edits.h"
#include "state/current_photo.h"
#include "state/previews.h"
#include "look/style.h"
#include "look/widgets.h"
#include "views/crop.h"
#include "state/live_develop.h"
#include "views/loupe_geometry.h"
#include "views/loupe_info.h"
#include "views/loupe_overlays.h"
#include "views/texture_draw.h"
#include "views/view_input.h"

namespace vt {

namespace {

// Places the text so that its measured box ends on `bottom`, centred on cx.
void text_centre_bottom(ImDrawList* dl, float cx, float bottom, ImU32 colour,
                        std::string_view text, float size) {
  const ImVec2 ts = text_size(text, size);
  draw_text(dl, {cx - ts.x * 0.5f, bottom - ts.y}, colour, text, size);
}

// Kept clear of the toggle column.
void info_box(ImDrawList* dl, const RectF& view, const std::string& path,
              const ExifSummary* exif) {
  constexpr float kSizes[3] = {13.0f, 11.5f, 11.5f};
  // Without EXIF, lines two and three are empty; they are measured as such and add neither height
  // nor drawing below.
  const InfoLines fitted = fit_info_lines(
      {display_file_name(path), exif ? info_camera_line(*exif) : std::string(),
       exif ? info_shooting_line(*exif) : std::string()},
      info_box_max_width(view),
      [&](std::string_view t, int i) { return text_size(t, kSizes[i]).x; });
  const std::string &line1 = fitted.lines[0], &line2 = fitted.lines[1], &line3 = fitted.lines[2];
  const ImVec2 s1 = text_size(line1, size::text_title), s2 = text_size(line2, size::text_detail),
               s3 = text_size(line3, size::text_detail);
  // 10 points above and below the title, plus each present line and its gap; a box with only the
  // file name is the title's height plus 20.
  float height = 10.0f + s1.y + 10.0f;
  if (!line2.empty()) height += s2.y + 4.0f;
  if (!line3.empty()) height += s3.y + 3.0f;
  const float width = fitted.box_width;
  const ImVec2 a{view.x0 + 16.0f, view.y0 + 16.0f}, b{a.x + width, a.y + height};
  dl->AddRectFilled(a, b, col::box_fill, 6.0f);
  dl->AddRect(a, b, col::stroke, 6.0f, 0, 1.0f);
  draw_text(dl, {a.x + 12.0f, a.y + 10.0f}, col::text, line1, size::text_title);
  float y = a.y + 10.0f + s1.y + 4.0f;
  if (!line2.empty()) {
    draw_text(dl, {a.x + 12.0f, y}, col::text_secondary, line2, size::text_detail);
    y += s2.y + 3.0f;
  }
  if (!line3.empty()) draw_text(dl, {a.x + 12.0f, y}, col::text_secondary, line3, size::text_detail);
}

// One 22 × 22 zoom button centred at c; true when clicked.
bool zoom_button(ImDrawList* dl, const char* id, ImVec2 c) {
  // The hover fill is painted before the caller draws the glyph, so the glyph stays on top.
  ImGui::SetCursorScreenPos({c.x - 11.0f, c.y - 11.0f});
  const bool clicked = ImGui::InvisibleButton(id, {22.0f, 22.0f});
  if (ImGui::IsItemHovered())
    dl->AddRectFilled({c.x - 11.0f, c.y - 11.0f}, {c.x + 11.0f, c.y + 11.0f}, col::hover, 4.0f);
  return clicked;
}

// Along the middle line, 17 points down: minus 14 points from the left, the zoom label centred 80
// in, plus 40 and fit 14 points from the right.
void zoom_box(ImDrawList* dl, const RectF& view, AppState& app) {
  const RectF box = zoom_box_rect(view);
  const ImVec2 a{box.x0, box.y0}, b{box.x1, box.y1};
  dl->AddRectFilled(a, b, col::box_fill, 6.0f);
  dl->AddRect(a, b, col::stroke, 6.0f, 0, 1.0f);
  const float mid = a.y + 17.0f;
  constexpr float kStroke = 1.4f;

  const ImVec2 out_c{a.x + 14.0f, mid};
  if (zoom_button(dl, "##zoom_out", out_c)) app.zoom = zoom_out_step(app.zoom);
  dl->AddLine({out_c.x - 6.0f, mid}, {out_c.x + 6.0f, mid}, col::text, kStroke);

  draw_text(dl, {a.x + 80.0f, mid}, col::text, zoom_label(app.zoom), size::text_button, true, Anchor::Center);

  const ImVec2 in_c{b.x - 40.0f, mid};
  if (zoom_button(dl, "##zoom_in", in_c)) app.zoom = zoom_in_step(app.zoom);
  dl->AddLine({in_c.x - 6.0f, mid}, {in_c.x + 6.0f, mid}, col::text, kStroke);
  dl->AddLine({in_c.x, mid - 6.0f}, {in_c.x, mid + 6.0f}, col::text, kStroke);

  const ImVec2 fit_c{b.x - 14.0f, mid};
  if (zoom_button(dl, "##zoom_fit", fit_c)) {
    app.zoom = 1.0f;
    app.pan_x = app.pan_y = 0.0f;
  }
  // Four L-shaped brackets 5 points out from the fit button's centre, each with 2.5-point arms
  // turned inward.
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f}) {
      const ImVec2 corner{fit_c.x + sx * 5.0f, fit_c.y + sy * 5.0f};
      const ImVec2 pts[3] = {{corner.x, corner.y - sy * 2.5f}, corner,
                             {corner.x - sx * 2.5f, corner.y}};
      dl->AddPolyline(pts, 3, col::text, 0, kStroke);
    }
}

}  // namespace

void loupe_view(AppState& app) {
  const std::optional<std::string> photo = current_photo(app);
  if (!photo) return;
  const std::string& path = *photo;

  if (!app.preview_lru.contains(path)) request_decode(app, path);
  if (!app.exif.count(path)) request_exif(app, path);
  // loupe_path remembers the photo the zoom and pan belong to, so that switching photos starts
  // fitted and centred.
  if (!app.loupe_path || *app.loupe_path != path) {
    app.zoom = 1.0f;
    app.pan_x = app.pan_y = 0.0f;
    app.loupe_path = path;
  }

  const std::optional<TextureHandle> developed = live_develop(app, path, app.clock());
  const std::optional<TextureHandle> automatic =
      app.loupe_auto ? request_auto_develop(app, path) : std::nullopt;
  // preview_ready is true once a develop texture or the decoded preview exists; until then the
  // preview-or-thumbnail fallback is shown with a loading note.
  TextureHandle shown = developed ? *developed : automatic ? *automatic : nullptr;
  const bool preview_ready = shown || app.preview_lru.contains(path);
  if (!shown) shown = preview_or_thumbnail(app, path);
  const bool preview_failed = !preview_ready && app.failed_previews.count(path) != 0;

  const ImVec2 origin = ImGui::GetCursorScreenPos(), avail = ImGui::GetContentRegionAvail();
  const RectF view{origin.x, origin.y, origin.x + avail.x, origin.y + avail.y};
  if (!view.drawable()) return;  // a collapsed view draws nothing rather than a mirrored one
  const ViewInput in = view_area("##loupe_view", view);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Vec2f vc = view.centre();

  if (!shown) {
    draw_text(dl, {vc.x, vc.y}, col::text_secondary,
              preview_failed ? "Aperçu indisponible" : "Chargement...", 13.0f, false,
              Anchor::Center);
  } else {
    const Texture& tex = *shown;
    // Crop mode draws with a default CropRect instead of the stored crop, with the crop being
    // edited drawn over it.
    const CropRect uv = app.crop_mode ? CropRect{} : crop_rect_of(app, path);
    ZoomPan zp{app.zoom, {app.pan_x, app.pan_y}};
    if (in.hovered && !app.crop_mode && in.wheel_dy != 0.0f)
      zp = zoom_about(zp, in.wheel_dy, in.pointer, vc);
    // Dragging pans only above zoom 1 (with a 0.001 tolerance); in crop mode, wheel, drag and
    // double click leave zoom and pan alone because drags edit the crop.
    if (in.dragging && !app.crop_mode && zp.zoom > 1.001f) {
      zp.pan.x += in.delta.x;
      zp.pan.y += in.delta.y;
    }
    if (in.double_clicked && !app.crop_mode) zp = ZoomPan{};
    app.zoom = zp.zoom;
    app.pan_x = zp.pan.x;
    app.pan_y = zp.pan.y;

    const auto fit = fit_loupe(app.crop_mode ? crop_photo_area(view) : view, static_cast<float>(tex.width),
                               static_cast<float>(tex.height), uv, zp);
    if (fit) {
      app.pan_x = fit->pan.x;
      app.pan_y = fit->pan.y;
      const RectF& img = fit->image;
      const RectF shadow = loupe_shadow(img, view);
      if (shadow.drawable())
        dl->AddRectFilled({shadow.x0, shadow.y0}, {shadow.x1, shadow.y1}, col::box_fill, 3.0f);
      // A zoomed image can reach past the view, so the texture, overlays and crop drag are clipped
      // to it.
      dl->PushClipRect({view.x0, view.y0}, {view.x1, view.y1}, true);
      draw_texture(dl, tex, img, uv);
      // Clipping and sharpness overlays appear in crop mode or when the photo has no stored crop.
      if (app.crop_mode || !app.crops.count(path)) {
        clipping_overlay(dl, img, app, path);
        sharpness_overlay(dl, img, app, path);
      }
      if (app.crop_mode) {
        crop_overlay(dl, img, app.crop_edit);
        crop_drag(app, in, img);
      }
      dl->PopClipRect();
      // Drawn after the clip is popped, so the buttons are never cut by the view.
      if (app.crop_mode) crop_controls(app, view, img);
    }
    if (!preview_ready)
      text_centre_bottom(dl, vc.x, view.y1 - 40.0f, col::text_secondary,
                         preview_failed ? "Aperçu indisponible" : "Chargement du preview...",
                         12.5f);
  }

  // The crop tool's buttons own the top of the view while crop mode lasts.
  const auto exif = app.exif.find(path);
  // The info box and tools appear only outside crop mode; the zoom box is always drawn.
  if (!app.crop_mode) info_box(dl, view, path, exif == app.exif.end() ? nullptr : &exif->second);
  zoom_box(dl, view, app);
  if (!app.crop_mode) loupe_tools(app, view);
}

}  // namespace vt
