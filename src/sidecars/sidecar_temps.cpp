/*
 * Deletes the temporary files that cut-short saves leave in a folder. They are matched against the
 * JSON sidecar's name and each photo's usual XMP sidecar name.
 */
#include "sidecars/sidecar_temps.h"

#include <string_view>
#include <unordered_set>

#include "util/photo_paths.h"
#include "sidecars/sidecar_json.h"
#include "platform/atomic_file.h"

namespace vt {

void remove_stale_sidecar_temps(const std::string& folder, const std::vector<std::string>& photos) {
  std::unordered_set<std::string> sidecars{std::string(kSidecarJsonName)};
  // The set holds bare file names, and each name the predicate is given is checked against it.
  for (const std::string& p : photos) sidecars.insert(std::string(file_name_of(xmp_sidecar_path(p))));
  remove_stale_temps(folder, [&](std::string_view name) { return sidecars.count(std::string(name)) > 0; });
}

}  // namespace vt
