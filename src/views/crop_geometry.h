#pragma once
// Crop rectangles: handles, drags, fixed ratios, and where a cropped picture
// lands in a box (grid cells, strip cells). Pure; no toolkit, no state.
#include <array>
#include <cstdint>
#include <optional>

#include "catalog/meta.h"
#include "views/rect_f.h"

namespace vt {

enum class CropHandle : uint8_t {
  Move = 0,
  TopLeft = 1,
  TopRight = 2,
  BottomLeft = 3,
  BottomRight = 4,
  None = 255,
};

struct CropAspect {
  const char* label;
  std::optional<float> ratio;  // width / height in pixels; none is "Libre"
};

inline constexpr std::array<CropAspect, 6> CROP_ASPECTS = {{
    {"Libre", std::nullopt},
    {"1:1", 1.0f},
    {"3:2", 1.5f},
    {"2:3", 0.6666667f},
    {"4:3", 1.3333334f},
    {"16:9", 1.7777778f},
}};

inline constexpr std::array<const char*, 3> CROP_ACTIONS = {"Effacer", "OK", "Annuler"};

inline constexpr float kMinCropSide = 0.05f;
inline constexpr float kCropHandleReach = 14.0f;  // points from a corner
inline constexpr float kCropButtonHeight = 22.0f;

// Finite, within 0..1 and in order (left ≤ right, top ≤ bottom).
CropRect sanitize_crop(const CropRect& c);
// sanitize_crop, then each side widened to at least kMinCropSide, so that every
// clamp of a drag has its lower bound at or below its upper bound.
CropRect normalise_crop(const CropRect& c);

// Corners on screen in the order TL, TR, BL, BR.
std::array<Vec2f, 4> crop_corners(const CropRect& c, const RectF& image);
// What a drag starting at p moves: the first corner (TL, TR, BL, BR) nearer
// than kCropHandleReach, else Move inside the rectangle (edges included), else None.
CropHandle pick_crop_handle(const CropRect& c, const RectF& image, Vec2f p);
// One frame of a drag by `delta` points over an image rectangle of w × h points,
// with the fixed ratio applied after a corner move. Values stay within 0..1.
CropRect drag_crop(const CropRect& c, CropHandle handle, Vec2f delta, float w, float h,
                   std::optional<float> aspect);
// A ratio button's refit: the width drives the height, the clamped height the width.
CropRect refit_crop(const CropRect& c, float aspect, float w, float h);

// Top-left corners of the crop tool's buttons: the six ratio buttons (46 × 22,
// 52 apart) along the view's top, then the three actions (60 × 22, 66 apart)
// after them, or in a second row under them when the view is narrower than
// both together.
struct CropButtonPlaces {
  std::array<Vec2f, 6> ratios;
  std::array<Vec2f, 3> actions;
};
CropButtonPlaces crop_button_places(const RectF& view);
// Top-left corner of the hint, `hint` in size: centred on the view's bottom
// line, slid left of `zoom_box` when it would reach it, or above the zoom box
// when the line has no room left of it.
Vec2f crop_hint_pos(const RectF& view, Vec2f hint, const RectF& zoom_box);

// Where the photo is fitted in crop mode: the view below the buttons' rows and
// above the zoom box and the hint (`hint` in size, placed by crop_hint_pos),
// inset by the handles' reach on every side, so that every handle lies whole
// inside the view and no control covers its grab zone.
RectF crop_photo_box(const RectF& view, Vec2f hint);

// A texture of tw × th pixels, cropped to `c`, scaled to fit `box` with its aspect
// kept and centred there. None when the cropped size or the box has no area.
struct FittedImage {
  RectF rect;
  CropRect uv;
};
std::optional<FittedImage> fit_cropped(const RectF& box, float tw, float th, const CropRect& c);

}  // namespace vt
