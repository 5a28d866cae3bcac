/*
 * Holds the crop tool's pure geometry. A crop is a rectangle of edges between 0 and 1 across the
 * photo, mapped to screen points by the photo's on-screen rectangle. sanitize_crop and
 * normalise_crop repair stored crops, pick_crop_handle hit-tests corners and the interior, and
 * drag_crop and refit_crop reshape the rectangle under a minimum side and an optional
 * width-to-height ratio in pixels. The remaining functions place the tool's buttons, hint and
 * photo box in the loupe's view and fit the cropped photo into that box.
 */
#include "views/crop_geometry.h"

#include "views/loupe_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vt {

namespace {

bool finite(float v) { return std::isfinite(v); }

// One side of the rectangle widened to the minimum, kept inside 0..1.
void widen_side(float& lo, float& hi) {
  // A side already as wide as the minimum is left alone. Otherwise it grows toward 1, or ends at 1
  // when growing from lo would pass it.
  if (hi - lo >= kMinCropSide) return;
  if (lo + kMinCropSide <= 1.0f) {
    hi = lo + kMinCropSide;
  } else {
    hi = 1.0f;
    lo = 1.0f - kMinCropSide;
  }
}

bool is_corner(CropHandle h) {
  return h == CropHandle::TopLeft || h == CropHandle::TopRight || h == CropHandle::BottomLeft ||
         h == CropHandle::BottomRight;
}
bool is_left(CropHandle h) { return h == CropHandle::TopLeft || h == CropHandle::BottomLeft; }
bool is_top(CropHandle h) { return h == CropHandle::TopLeft || h == CropHandle::TopRight; }

// The lower edges (left, top) move within 0 .. far − min side; a far edge already
// nearer than the minimum (a narrow fixed-ratio fit) pins the edge at 0 rather
// than letting it go negative.
float move_low_edge(float v, float d, float far) {
  // The lower bound clamps at 0. When far is below the minimum side, the upper bound is 0 too, so
  // the edge is pinned there.
  return std::min(std::max(0.0f, far - kMinCropSide), std::max(0.0f, v + d));
}
// The upper edges (right, bottom) move within near + min side .. 1.
float move_high_edge(float v, float d, float near) {
  // When near + minimum exceeds 1, both bounds are 1 and the edge sits at 1.
  return std::min(1.0f, std::max(std::min(1.0f, near + kMinCropSide), v + d));
}

}  // namespace

// Non-finite edges take the full frame's values, then each edge is clamped to 0..1 and inverted
// pairs are swapped. The minimum side is not enforced.
CropRect sanitize_crop(const CropRect& c) {
  const CropRect full;
  CropRect s{finite(c.left) ? c.left : full.left, finite(c.top) ? c.top : full.top,
             finite(c.right) ? c.right : full.right, finite(c.bottom) ? c.bottom : full.bottom};
  s.left = std::clamp(s.left, 0.0f, 1.0f);
  s.top = std::clamp(s.top, 0.0f, 1.0f);
  s.right = std::clamp(s.right, 0.0f, 1.0f);
  s.bottom = std::clamp(s.bottom, 0.0f, 1.0f);
  if (s.left > s.right) std::swap(s.left, s.right);
  if (s.top > s.bottom) std::swap(s.top, s.bottom);
  return s;
}

// Sanitises, then widens each axis to at least kMinCropSide.
CropRect normalise_crop(const CropRect& c) {
  CropRect s = sanitize_crop(c);
  widen_side(s.left, s.right);
  widen_side(s.top, s.bottom);
  return s;
}

std::array<Vec2f, 4> crop_corners(const CropRect& c, const RectF& image) {
  const float w = image.width(), h = image.height();
  const float l = image.x0 + c.left * w, r = image.x0 + c.right * w;
  const float t = image.y0 + c.top * h, b = image.y0 + c.bottom * h;
  return {{{l, t}, {r, t}, {l, b}, {r, b}}};
}

CropHandle pick_crop_handle(const CropRect& c, const RectF& image, Vec2f p) {
  // Same order as crop_corners, so index i names corner i.
  static constexpr CropHandle order[4] = {CropHandle::TopLeft, CropHandle::TopRight,
                                          CropHandle::BottomLeft, CropHandle::BottomRight};
  const auto corners = crop_corners(c, image);
  for (size_t i = 0; i < 4; ++i) {
    const float dx = p.x - corners[i].x, dy = p.y - corners[i].y;
    // Corners are tested before the interior, so a press near a corner resizes rather than moves.
    // On a tiny crop, the first corner within reach wins.
    if (std::sqrt(dx * dx + dy * dy) < kCropHandleReach) return order[i];
  }
  const Vec2f tl = corners[0], br = corners[3];
  if (p.x >= tl.x && p.x <= br.x && p.y >= tl.y && p.y <= br.y) return CropHandle::Move;
  return CropHandle::None;
}

CropRect drag_crop(const CropRect& c, CropHandle handle, Vec2f delta, float w, float h,
                   std::optional<float> aspect) {
  // A degenerate image size or a non-finite delta leaves the crop unchanged.
  if (!(w > 0.0f && h > 0.0f) || !finite(w) || !finite(h) || !finite(delta.x) ||
      !finite(delta.y))
    return c;
  // Pixels become fractions of the photo. For example, 50 px on a 500-wide image is 0.1.
  const float dx = delta.x / w, dy = delta.y / h;
  float l = c.left, t = c.top, r = c.right, b = c.bottom;
  switch (handle) {
    case CropHandle::Move: {
      const float cw = r - l, ch = b - t;
      // Moving keeps the width and height and clamps the position so the rectangle stays inside
      // 0..1.
      l = std::min(1.0f - cw, std::max(0.0f, l + dx));
      t = std::min(1.0f - ch, std::max(0.0f, t + dy));
      r = l + cw;
      b = t + ch;
      break;
    }
    case CropHandle::TopLeft:
      l = move_low_edge(l, dx, r);
      t = move_low_edge(t, dy, b);
      break;
    case CropHandle::TopRight:
      r = move_high_edge(r, dx, l);
      t = move_low_edge(t, dy, b);
      break;
    case CropHandle::BottomLeft:
      l = move_low_edge(l, dx, r);
      b = move_high_edge(b, dy, t);
      break;
    case CropHandle::BottomRight:
      r = move_high_edge(r, dx, l);
      b = move_high_edge(b, dy, t);
      break;
    case CropHandle::None:
      return c;
  }
  // Corner drags keep the ratio by deriving height from width. For example, w = 1000, h = 500,
  // width 0.5 and k = 1.5 give hh = 500 / 750 ≈ 0.667.
  if (is_corner(handle) && aspect && *aspect > 0.0f && finite(*aspect)) {
    const float k = *aspect;
    const float hh = std::clamp(w * (r - l) / (h * k), kMinCropSide, 1.0f);
    if (is_top(handle)) {
      // The edge opposite the handle stays fixed and the handle's edge moves.
      t = std::max(b - hh, 0.0f);
    } else {
      b = std::min(t + hh, 1.0f);
    }
    // Width is recomputed from the height actually kept, so clamping hh or the top and bottom
    // keeps the ratio. In the example, ww = 500 × 1.5 × 0.667 / 1000 ≈ 0.5.
    const float ww = h * k * (b - t) / w;
    if (is_left(handle)) {
      l = std::max(r - ww, 0.0f);
    } else {
      r = std::min(l + ww, 1.0f);
    }
  }
  return {l, t, r, b};
}

CropRect refit_crop(const CropRect& c, float aspect, float w, float h) {
  if (!(w > 0.0f && h > 0.0f && aspect > 0.0f) || !finite(w) || !finite(h) || !finite(aspect))
    return c;
  CropRect out = c;
  // Keeps the top-left corner, derives the bottom from the current width, then the right edge from
  // the resulting height.
  out.bottom =
      std::min(1.0f, out.top + std::clamp(w * (out.right - out.left) / (aspect * h), kMinCropSide,
                                          1.0f));
  out.right = std::min(1.0f, out.left + h * aspect * (out.bottom - out.top) / w);
  return out;
}

CropButtonPlaces crop_button_places(const RectF& view) {
  constexpr float kRatioPitch = 52.0f, kActionPitch = 66.0f, kActionsLeft = 334.0f;
  constexpr float kTop = 10.0f, kRowPitch = kCropButtonHeight + 6.0f;
  // One row when the actions fit starting at 334: 334 + 3 × 66 = 532 wide.
  const bool one_row = view.width() >= kActionsLeft + 3.0f * kActionPitch;
  CropButtonPlaces p;
  for (size_t i = 0; i < p.ratios.size(); ++i)
    p.ratios[i] = {view.x0 + 12.0f + kRatioPitch * static_cast<float>(i), view.y0 + kTop};
  // Otherwise the actions start a second row at the left margin.
  const Vec2f first = one_row ? Vec2f{view.x0 + kActionsLeft, view.y0 + kTop}
                              : Vec2f{view.x0 + 12.0f, view.y0 + kTop + kRowPitch};
  for (size_t j = 0; j < p.actions.size(); ++j)
    p.actions[j] = {first.x + kActionPitch * static_cast<float>(j), first.y};
  return p;
}

Vec2f crop_hint_pos(const RectF& view, Vec2f hint, const RectF& zoom_box) {
  constexpr float kGap = 8.0f, kMargin = 12.0f;
  // Tried in order: centred on the bottom line, then slid left of the zoom box while it stays
  // inside the margin, then centred just above the zoom box.
  const float centred = view.centre().x - hint.x * 0.5f;
  const float bottom_line = view.y1 - 12.0f - hint.y;
  if (centred + hint.x <= zoom_box.x0 - kGap) return {centred, bottom_line};
  const float slid = zoom_box.x0 - kGap - hint.x;
  if (slid >= view.x0 + kMargin) return {slid, bottom_line};
  return {centred, zoom_box.y0 - 6.0f - hint.y};
}

RectF crop_photo_box(const RectF& view, Vec2f hint) {
  const CropButtonPlaces places = crop_button_places(view);
  // The bottom of whichever button row is lower.
  const float buttons_bottom = std::max(places.ratios[0].y, places.actions[0].y) + kCropButtonHeight;
  const RectF zoom_box = zoom_box_rect(view);
  const float controls_top = std::min(zoom_box.y0, crop_hint_pos(view, hint, zoom_box).y);
  // Inset by the handle reach on every side, so a handle at the photo's edge can still be grabbed
  // inside the view.
  return {view.x0 + kCropHandleReach, buttons_bottom + kCropHandleReach, view.x1 - kCropHandleReach,
          controls_top - kCropHandleReach};
}

std::optional<FittedImage> fit_cropped(const RectF& box, float tw, float th, const CropRect& c) {
  // Fitted at zoom 1 and centred in the box, with the crop returned alongside.
  const auto d = fitted_size(box, tw, th, c, 1.0f);
  if (!d) return std::nullopt;
  return FittedImage{centred_rect(box.centre(), *d), c};
}

}  // namespace vt
