#pragma once
// The filter toolbar's height, which grows by a row of chips when they do not
// fit across a narrow window, and the panel itself.
namespace vt {

struct AppState;

// Height of the toolbar panel `panel_width` wide, margins included.
float toolbar_height(const AppState& app, float panel_width);

// The filter toolbar.
void toolbar_panel(AppState& app);

}  // namespace vt
