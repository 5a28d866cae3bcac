#pragma once
// Building the application state once the window exists, and the exit step.
#include <memory>

namespace vt {

struct AppState;

// Every default, the permanent channels, and the card watcher already running.
std::unique_ptr<AppState> app_creator();

// When the window closes: stops the decode workers, cancels the EXIF scan and
// saves the sidecars. No thread is joined.
void on_exit(AppState& app);

}  // namespace vt
