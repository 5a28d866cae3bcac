#pragma once
// Preview and EXIF requests, and the intake of decoded previews.
#include <string>

namespace vt {

struct AppState;

// Starts one preview decode on the pool unless the photo's texture is cached,
// its decode is pending or it already failed in this folder; safe every frame.
void request_decode(AppState& app, std::string path);

// The same, even when the preview texture is cached: for a photo whose
// decoded image has left the image caches while its texture stayed.
void request_decode_again(AppState& app, std::string path);

// Starts one EXIF read on the pool unless the summary is known or pending.
void request_exif(AppState& app, std::string path);

// Takes in every waiting preview: analyses, recent full images with their
// 400-pixel copies, and the texture in the LRU; one whose texture waits for an
// object is held, still pending, for a later frame. Once per frame, GUI thread.
void poll_decoded(AppState& app);

// Each preview being decoded keeps one thumbnail worker from taking its next
// photo (half of them at most), so that the photo the user looks at decodes
// on a processor of its own while a folder's thumbnails are made. Once per
// frame, after the views asked for their previews.
void yield_workers_to_previews(AppState& app);

}  // namespace vt
