/*
 * Computes the loupe's zoom, pan and picture placement as plain float arithmetic. Wheel deltas
 * become a multiplicative zoom clamped to 1..20, and zoom_about shifts the pan so the point under
 * the pointer keeps its screen position. fit_loupe then sizes the cropped texture to the view with
 * fitted_size, clamps that pan per axis and places the picture.
 */
#include "views/loupe_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vt {

float clamp_zoom(float zoom) { return std::clamp(zoom, kMinZoom, kMaxZoom); }

// Exponential law: 100 points of scroll (two notches) multiply the zoom by e^0.5 ≈ 1.65, and the
// same distance back divides by it exactly.
float wheel_zoom(float zoom, float dy) { return clamp_zoom(zoom * std::exp(0.005f * dy)); }

ZoomPan zoom_about(ZoomPan current, float dy, Vec2f anchor, Vec2f view_centre) {
  const float z = current.zoom;
  const float z2 = wheel_zoom(z, dy);
  // The negated comparison also returns the input for a NaN difference; at a clamp limit both zoom
  // and pan stay as they were.
  if (!(std::fabs(z2 - z) > std::numeric_limits<float>::epsilon())) return current;
  const float ratio = z2 / z;
  ZoomPan out;
  out.zoom = z2;
  // The anchor's offset from the picture centre scales by ratio. Example: zoom 1→2, anchor 100
  // right of the centre, pan 0: new pan = 100·(1−2) = −100, so the picture moves left and the
  // anchored point stays put.
  out.pan.x = (anchor.x - view_centre.x) * (1.0f - ratio) + current.pan.x * ratio;
  out.pan.y = (anchor.y - view_centre.y) * (1.0f - ratio) + current.pan.y * ratio;
  return out;
}

float zoom_out_step(float zoom) { return clamp_zoom(zoom * 0.85f); }
float zoom_in_step(float zoom) { return clamp_zoom(zoom * 1.18f); }

std::string zoom_label(float zoom) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%3.0f%%", static_cast<double>(zoom * 100.0f));
  return buf;
}

std::optional<Vec2f> fitted_size(const RectF& box, float tw, float th, const CropRect& uv,
                                 float zoom) {
  const float sx = tw * (uv.right - uv.left), sy = th * (uv.bottom - uv.top);
  if (!(sx > 0.0f && sy > 0.0f) || !box.drawable()) return std::nullopt;
  // Smaller axis ratio, so the whole crop fits: 6000×4000 into 1200×600 gives min(0.2, 0.15) =
  // 0.15, which is 900×600 at zoom 1.
  const float k = std::min(box.width() / sx, box.height() / sy) * zoom;
  const Vec2f d{sx * k, sy * k};
  if (!std::isfinite(d.x) || !std::isfinite(d.y) || !(d.x > 0.0f && d.y > 0.0f))
    return std::nullopt;
  return d;
}

RectF centred_rect(Vec2f centre, Vec2f size) {
  return {centre.x - size.x / 2.0f, centre.y - size.y / 2.0f, centre.x + size.x / 2.0f,
          centre.y + size.y / 2.0f};
}

std::optional<LoupeFit> fit_loupe(const RectF& view, float tw, float th, const CropRect& uv,
                                  ZoomPan zp) {
  const auto d = fitted_size(view, tw, th, uv, zp.zoom);
  if (!d) return std::nullopt;
  auto clamp_axis = [](float pan, float shown, float room) {
    if (shown > room && std::isfinite(pan)) {
      // m is how far the picture may move before an edge comes inside the view; a non-finite pan
      // resets to centred.
      const float m = (shown - room) / 2.0f;
      return std::clamp(pan, -m, m);
    }
    return 0.0f;
  };
  LoupeFit fit;
  fit.pan = {clamp_axis(zp.pan.x, d->x, view.width()), clamp_axis(zp.pan.y, d->y, view.height())};
  const Vec2f c = view.centre();
  fit.image = centred_rect({c.x + fit.pan.x, c.y + fit.pan.y}, *d);
  return fit;
}

RectF loupe_shadow(const RectF& image, const RectF& view) {
  return {std::max(image.x0, view.x0), std::max(image.y0 + 20.0f, view.y0),
          std::min(image.x1, view.x1), std::min(image.y1 + 20.0f, view.y1)};
}

RectF zoom_box_rect(const RectF& view) {
  return {view.x1 - 176.0f, view.y1 - 50.0f, view.x1 - 16.0f, view.y1 - 16.0f};
}

}  // namespace vt
