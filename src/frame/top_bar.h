#pragma once
// The top bar.
namespace vt {

struct AppState;

// The top bar: folder, counts, view tabs, windows.
void top_panel(AppState& app);

}  // namespace vt
