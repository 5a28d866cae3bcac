#pragma once
// The temporary files that saves of a folder's sidecars leave when they are cut short.
#include <string>
#include <vector>

namespace vt {

// Removes, in `folder`, the temporary file of ".vantelle.json" and of the XMP
// sidecar of each of `photos` when a killed save left it: the writer's exact
// name for that sidecar, a regular file that no save holds. Any other file,
// whatever its name, stays.
void remove_stale_sidecar_temps(const std::string& folder, const std::vector<std::string>& photos);

}  // namespace vt
