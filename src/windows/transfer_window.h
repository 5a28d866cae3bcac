#pragma once
// The "Copier / Déplacer" window.
namespace vt {

struct AppState;

// "Copier / Déplacer".
void transfer_window(AppState& app);

}  // namespace vt
