#pragma once
// The frame's intake of worker results, in a fixed order: folder read,
// thumbnails, previews, EXIF summaries, develops, file jobs, scans.
namespace vt {

struct AppState;

// Takes in what the workers have sent since the last frame. GUI thread.
void take_in_results(AppState& app);

}  // namespace vt
