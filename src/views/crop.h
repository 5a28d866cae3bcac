#pragma once
// Crop mode of the loupe: entering, committing and cancelling it (the keys call
// these), and the drawing and dragging the loupe runs while it is on.
#include "views/crop_geometry.h"
#include "views/view_input.h"

struct ImDrawList;

namespace vt {

struct AppState;

// Key R in the loupe (crop mode off): edits the current photo's stored crop, or
// the full frame, with the ratio "Libre", at zoom 1 and no pan.
void start_crop_mode(AppState& app);
// "OK", and R, Enter or Space while crop mode is on: stores the edited crop for
// the current photo (none when it is the full frame) and leaves crop mode.
void commit_crop(AppState& app);
// "Annuler" and Escape: leaves crop mode without storing anything.
void cancel_crop(AppState& app);

// The part of the loupe's `view` the photo is fitted to in crop mode, clear of
// the tool's buttons, its hint and the zoom box.
RectF crop_photo_area(const RectF& view);
// Inside the loupe's frame, in crop mode. `image` is the whole photo on screen.
void crop_overlay(ImDrawList* clipped, const RectF& image, const CropRect& edit);
void crop_drag(AppState& app, const ViewInput& in, const RectF& image);
// Ratio buttons, action buttons and the hint.
void crop_controls(AppState& app, const RectF& view, const RectF& image);

}  // namespace vt
