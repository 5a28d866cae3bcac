#pragma once
// The three controls at the right end of the filter toolbar: display
// settings, the sort order and burst grouping.
namespace vt {

struct AppState;

// Lays the controls out from the right edge of the current window's content
// area leftwards, centred on its height. Controls stop at `left_limit`: the
// first one that would reach past it is left out, with those after it.
void view_toolbar(AppState& app, float left_limit);

}  // namespace vt
