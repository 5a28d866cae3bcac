#pragma once
// The central view.
namespace vt {

struct AppState;

// The central view: grid, loupe or compare view.
void central_panel(AppState& app);

}  // namespace vt
