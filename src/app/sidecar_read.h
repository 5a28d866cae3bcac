#pragma once
// Merging the folder's XMP sidecars into the state when a folder opens.
#include <string>

namespace vt {

struct AppState;

// Reads every photo's sidecar of `app.files` (in parallel) and merges them, in
// list order, into `app.metas` (JSON records first), `app.develop` and `app.crops`.
void read_xmp_sidecars(AppState& app);

// The same for one photo.
void read_xmp_sidecar(AppState& app, const std::string& photo);

}  // namespace vt
