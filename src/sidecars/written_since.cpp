#include "sidecars/written_since.h"

#include "sidecars/sidecar_json.h"
#include "util/photo_paths.h"

namespace vt {

bool written_since(const std::string& file, const std::optional<FileStamp>& seen) { return entry_stamp(file) != seen; }

bool written_since(const std::string& file, const std::optional<PhotoIdentity>& seen) {
  return photo_identity(file) != seen;
}

bool written_after(const std::string& file, int64_t moment_ns) {
  const std::optional<FileStamp> st = entry_stamp(file);
  return st && st->mtime_ns > moment_ns;
}

std::optional<FileStamp> json_sidecar_stamp(const std::string& folder) {
  return entry_stamp(join_path(folder, kSidecarJsonName));
}

}  // namespace vt
