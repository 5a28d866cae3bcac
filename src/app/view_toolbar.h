#pragma once
// The three controls at the right end of the filter toolbar: display
// settings, the sort order and burst grouping.
namespace vt {

struct AppState;

// Lays the controls out from the right edge of the current window's content
// area leftwards, centred on its height.
void view_toolbar(AppState& app);

}  // namespace vt
