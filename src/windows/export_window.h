#pragma once
// The "Exporter en JPEG" window.
namespace vt {

struct AppState;

// "Exporter en JPEG".
void export_window(AppState& app);

}  // namespace vt
