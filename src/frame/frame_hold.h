#pragma once
// Optional hold of the frame loop for end-to-end tests
// (VANTELLE_FRAME_HOLD=<file>): while the file exists, a frame that has been
// drawn does not end, and the input that comes meanwhile waits for the next
// frame, as behind a slow one. "<file>.held" exists while a hold lasts.
namespace vt {

// Arms the hold when `path` is non-empty.
void frame_hold_init(const char* path);
// After the buffer swap: returns once the file is gone (at once without it).
void frame_hold();

}  // namespace vt
