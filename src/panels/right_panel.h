#pragma once
// The right panel.
namespace vt {

struct AppState;

// The right panel and its sections.
void right_panel_frame(AppState& app);

}  // namespace vt
