#pragma once
// The status bar.
namespace vt {

struct AppState;

// The status bar.
void bottom_panel(AppState& app);

}  // namespace vt
