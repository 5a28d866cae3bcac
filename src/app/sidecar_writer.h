#pragma once
// For the code that needs the sidecars on disk before it goes on: closing the
// window, opening another folder, a copy or move, a rename, an answer applied
// to another folder. Saves themselves run off the GUI thread (`save_sidecars`).
namespace vt {

struct AppState;

// Saves now when either dirty flag is set, then waits until every save handed
// to the writer so far is on disk. A failure is left in `AppState.sidecar_error`.
void flush_sidecars(AppState& app);

}  // namespace vt
