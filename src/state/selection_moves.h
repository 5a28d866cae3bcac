#pragma once
// The selection moves of the culling views and their view tabs.
#include <cstddef>
#include <cstdint>

namespace vt {

struct AppState;
enum class ViewMode : uint8_t;

// (pos + d) modulo len as the non-negative remainder; len must not be 0.
size_t wrap_position(size_t pos, int32_t d, size_t len);

// Arrow-key move by d: the compare selection in the compare view, else the
// photo of the burst open in the strip, else the current index.
void move_selection(AppState& app, int32_t d);

// The top bar's view tabs (and their keys G and L): the grid closes the burst
// open in the strip.
void show_view_tab(AppState& app, ViewMode view);

}  // namespace vt
