#pragma once
// Building the application state once the window exists, and the exit step.
#include <functional>
#include <memory>

namespace vt {

struct AppState;

// Every default, the permanent channels, and the card watcher already running.
// `wake_frame_loop` (thread-safe) ends the frame loop's wait for events, so a
// card inserted while the window is idle is taken in at once, and so does
// every result the frame awaits (previews, EXIF, develops, thumbnails).
std::unique_ptr<AppState> app_creator(std::function<void()> wake_frame_loop = {});

// Makes `AppState.frame_wake` from the loop's wake and has the permanent result
// channels signal it; an opened folder's thumbnail channel signals it too.
void wake_on_results(AppState& app, std::function<void()> wake_frame_loop);

// When the window closes: stops the decode workers, cancels the EXIF scan,
// takes in the AI answers already sent and saves the sidecars. No thread is
// joined.
void on_exit(AppState& app);

}  // namespace vt
