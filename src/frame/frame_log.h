#pragma once
// Optional per-frame timing log (VANTELLE_FRAME_LOG=<file>), read by the window
// benchmark. One line per rendered frame, space-separated:
//   T_MS WALL_MS CPU_MS VISIBLE MISSING PREVIEWS_PENDING THUMB_TEXTURES
// T_MS: milliseconds since the log was opened, at the frame's start; WALL_MS:
// the frame from the toolkit's new frame to the buffer swap; CPU_MS: the GUI
// thread's CPU time over the same span; the counts are read after the update.
namespace vt {

struct AppState;

// Opens the log when `path` is non-empty.
void frame_log_init(const char* path);
// Around one frame: `frame_log_begin` before the toolkit's new frame,
// `frame_log_end` after the swap.
void frame_log_begin();
void frame_log_end(const AppState& app);

}  // namespace vt
