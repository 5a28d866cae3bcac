#pragma once
// The loupe's and compare view's zoom and fit arithmetic. Pure; no toolkit, no state.
#include <optional>
#include <string>

#include "catalog/meta.h"
#include "views/rect_f.h"

namespace vt {

inline constexpr float kMinZoom = 1.0f;
inline constexpr float kMaxZoom = 20.0f;
// Points of vertical scroll per wheel notch (the toolkit reports notches).
inline constexpr float kWheelPointsPerNotch = 50.0f;

struct ZoomPan {
  float zoom = 1.0f;
  Vec2f pan;
};

float clamp_zoom(float zoom);
// zoom · e^(0.005 · dy), within 1..20.
float wheel_zoom(float zoom, float dy);
// The loupe's wheel: zooms about `anchor` so that the point under it stays put.
// Unchanged when the clamped zoom differs by no more than the f32 epsilon.
ZoomPan zoom_about(ZoomPan current, float dy, Vec2f anchor, Vec2f view_centre);

// The zoom box buttons.
float zoom_out_step(float zoom);  // × 0.85
float zoom_in_step(float zoom);   // × 1.18
// "{:>3.0}%" of zoom · 100.
std::string zoom_label(float zoom);

// Displayed size of a texture of tw × th pixels cropped to `uv`, fitted into
// `box` with its aspect kept, times `zoom`. None when either has no area.
std::optional<Vec2f> fitted_size(const RectF& box, float tw, float th, const CropRect& uv,
                                 float zoom);
// A rectangle of `size` centred on `centre`.
RectF centred_rect(Vec2f centre, Vec2f size);

// The loupe's picture: a texture of tw × th pixels, cropped to `uv`, fitted to
// `view` and zoomed, centred at the view centre plus the pan; the pan is clamped
// per axis so the picture never leaves a gap it could fill (0 on an axis where
// it is smaller than the view). None when the view or the cropped size has no area.
struct LoupeFit {
  RectF image;
  Vec2f pan;  // clamped
};
std::optional<LoupeFit> fit_loupe(const RectF& view, float tw, float th, const CropRect& uv,
                                  ZoomPan zp);
// The picture's shadow: moved 20 down and kept inside the view.
RectF loupe_shadow(const RectF& image, const RectF& view);

// The zoom box: 160 × 34, 16 from the view's right and bottom edges.
RectF zoom_box_rect(const RectF& view);

}  // namespace vt
