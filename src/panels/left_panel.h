#pragma once
// The left panel.
namespace vt {

struct AppState;

// The left panel: folder, collections, filters.
void left_panel_frame(AppState& app);

}  // namespace vt
