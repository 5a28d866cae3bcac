#pragma once
// Actions on the current photo and the selection moves of the culling views.
#include <cstddef>
#include <cstdint>
#include <string>

#include "catalog/meta.h"

namespace vt {

struct AppState;
enum class ViewMode : uint8_t;

// Flip the tag or reject flag of the current photo (a record is created when
// absent), mark both sidecars dirty and rebuild the displayed list. Nothing
// happens without a current photo.
void toggle_tagged(AppState& app);
void toggle_reject(AppState& app);

// The stored crop of a photo, or the full frame. Never inserts.
CropRect crop_rect_of(const AppState& app, const std::string& path);

// (pos + d) modulo len as the non-negative remainder; len must not be 0.
size_t wrap_position(size_t pos, int32_t d, size_t len);

// Arrow-key move by d: the compare selection in the compare view, else the
// photo of the burst open in the strip, else the current index.
void move_selection(AppState& app, int32_t d);

// The top bar's view tabs (and their keys G and L): the grid closes the burst
// open in the strip.
void show_view_tab(AppState& app, ViewMode view);

}  // namespace vt
