/*
 * Runs the loupe's crop mode on AppState. start_crop_mode copies the current photo's crop,
 * normalised, into crop_edit. crop_drag chooses a handle when a drag starts, keeps it in
 * app.crop_handle across frames and reshapes crop_edit while the drag lasts. crop_controls changes
 * the ratio, resets, commits or cancels. commit_crop stores the sanitised edit for the current
 * photo and leaves the mode, while cancel_crop leaves without storing.
 */
#include "views/crop.h"

#include <imgui.h>

#include "state/app_state.h"
#include "state/current_photo.h"
#include "state/record_edits.h"
#include "look/fonts.h"
#include "look/style.h"
#include "look/widgets.h"
#include "views/loupe_geometry.h"

namespace vt {

namespace {

// The handle is kept in AppState as a byte and cast back to the enum on every read.
CropHandle handle_of(const AppState& app) { return static_cast<CropHandle>(app.crop_handle); }
void set_handle(AppState& app, CropHandle h) { app.crop_handle = static_cast<uint8_t>(h); }

// The style colour and font are pushed and popped in pairs around the button, and the colour only
// when a fill is given.
bool small_button(const char* label, ImVec2 pos, ImVec2 size, std::optional<ImU32> fill) {
  ImGui::SetCursorScreenPos(pos);
  if (fill) ImGui::PushStyleColor(ImGuiCol_Button, *fill);
  ImGui::PushFont(font(11.0f));
  const bool clicked = ImGui::Button(label, size);
  active_outline();
  ImGui::PopFont();
  if (fill) ImGui::PopStyleColor();
  return clicked;
}

constexpr const char* kHint = "Glisser les angles ou l'intérieur · R/Entrée valider · Échap annuler";
constexpr float kHintSize = 11.0f;

// Measured on each call at the hint's font size, so layout and drawing agree.
Vec2f hint_size() {
  const ImVec2 ts = text_size(kHint, kHintSize);
  return {ts.x, ts.y};
}

}  // namespace

void start_crop_mode(AppState& app) {
  const auto photo = current_photo(app);
  // A crop read from outside may be narrower than the handles allow or out of
  // order; editing starts from a rectangle every drag rule can work with.
  app.crop_edit = photo ? normalise_crop(crop_rect_of(app, *photo)) : CropRect{};
  // No ratio is the free ratio.
  app.crop_aspect.reset();
  set_handle(app, CropHandle::None);
  app.crop_mode = true;
  app.zoom = 1.0f;
  app.pan_x = app.pan_y = 0.0f;
}

void commit_crop(AppState& app) {
  const auto photo = current_photo(app);
  // Without a current photo, crop mode stays on.
  if (!photo) return;
  // Sanitising clamps and orders the edges but does not widen a side below the minimum.
  store_crop(app, *photo, sanitize_crop(app.crop_edit));
  app.crop_mode = false;
  set_handle(app, CropHandle::None);
}

void cancel_crop(AppState& app) {
  // crop_edit is left as it is; the next start_crop_mode replaces it.
  app.crop_mode = false;
  set_handle(app, CropHandle::None);
}

RectF crop_photo_area(const RectF& view) {
  const RectF box = crop_photo_box(view, hint_size());
  // A view too small for the tool's margins keeps the whole view rather than nothing.
  return box.drawable() ? box : view;
}

void crop_overlay(ImDrawList* dl, const RectF& image, const CropRect& edit) {
  const auto corners = crop_corners(edit, image);
  // Corners come as top-left, top-right, bottom-left, bottom-right, so entries 0 and 3 span the
  // rectangle.
  const ImVec2 tl{corners[0].x, corners[0].y}, br{corners[3].x, corners[3].y};
  const ImU32 band = col::crop_band;
  // Full-width bands above and below and side bands between them cover the outside once, without
  // overlap.
  dl->AddRectFilled({image.x0, image.y0}, {image.x1, tl.y}, band);
  dl->AddRectFilled({image.x0, br.y}, {image.x1, image.y1}, band);
  dl->AddRectFilled({image.x0, tl.y}, {tl.x, br.y}, band);
  dl->AddRectFilled({br.x, tl.y}, {image.x1, br.y}, band);
  dl->AddRect(tl, br, col::accent, 0.0f, 0, 1.5f);
  const ImU32 thirds = col::crop_thirds;
  const float w = br.x - tl.x, h = br.y - tl.y;
  // Rule-of-thirds lines at 1/3 and 2/3 of the crop's width and height.
  for (int i = 1; i <= 2; ++i) {
    const float x = tl.x + (static_cast<float>(i) / 3.0f) * w;
    const float y = tl.y + (static_cast<float>(i) / 3.0f) * h;
    dl->AddLine({x, tl.y}, {x, br.y}, thirds, 0.5f);
    dl->AddLine({tl.x, y}, {br.x, y}, thirds, 0.5f);
  }
  for (const Vec2f& c : corners)
    dl->AddRectFilled({c.x - 4.5f, c.y - 4.5f}, {c.x + 4.5f, c.y + 4.5f}, col::accent, 2.0f);
}

void crop_drag(AppState& app, const ViewInput& in, const RectF& image) {
  // The handle is chosen from the press position once, at drag start, so it keeps following the
  // mouse even after the pointer leaves its reach.
  if (in.drag_started) set_handle(app, pick_crop_handle(app.crop_edit, image, in.press_pos));
  if (in.dragging && handle_of(app) != CropHandle::None)
    app.crop_edit = drag_crop(app.crop_edit, handle_of(app), in.delta, image.width(),
                              image.height(), app.crop_aspect);
  if (in.drag_stopped) set_handle(app, CropHandle::None);
}

void crop_controls(AppState& app, const RectF& view, const RectF& image) {
  const CropButtonPlaces places = crop_button_places(view);
  for (size_t i = 0; i < CROP_ASPECTS.size(); ++i) {
    const CropAspect& row = CROP_ASPECTS[i];
    // A row is highlighted when its ratio equals the current one, including when both are empty.
    const bool current = row.ratio == app.crop_aspect;
    const ImVec2 pos{places.ratios[i].x, places.ratios[i].y};
    if (small_button(row.label, pos, {46.0f, 22.0f}, current ? col::selected_fill : col::control)) {
      app.crop_aspect = row.ratio;
      // Choosing a ratio reshapes the edit at once; the free ratio leaves it as it is.
      if (row.ratio)
        app.crop_edit = refit_crop(app.crop_edit, *row.ratio, image.width(), image.height());
    }
  }
  for (size_t j = 0; j < CROP_ACTIONS.size(); ++j) {
    const ImVec2 pos{places.actions[j].x, places.actions[j].y};
    if (!small_button(CROP_ACTIONS[j], pos, {60.0f, 22.0f}, std::nullopt)) continue;
    // The actions are told apart by index only: 0 resets to the full frame, 1 commits and 2
    // cancels.
    if (j == 0) app.crop_edit = CropRect{};
    if (j == 1) commit_crop(app);
    if (j == 2) cancel_crop(app);
  }
  const Vec2f at = crop_hint_pos(view, hint_size(), zoom_box_rect(view));
  draw_text(ImGui::GetWindowDrawList(), {at.x, at.y}, col::text_secondary, kHint, kHintSize);
}

}  // namespace vt
