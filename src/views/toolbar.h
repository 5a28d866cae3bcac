#pragma once
// The filter toolbar's height, which grows by a row of chips when they do not
// fit across a narrow window (the panel itself: toolbar_panel, views/panels.h).
namespace vt {

struct AppState;

// Height of the toolbar panel `panel_width` wide, margins included.
float toolbar_height(const AppState& app, float panel_width);

}  // namespace vt
