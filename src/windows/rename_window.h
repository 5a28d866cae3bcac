#pragma once
// The batch rename window.
namespace vt {

struct AppState;

// The batch rename window.
void rename_window(AppState& app);

}  // namespace vt
