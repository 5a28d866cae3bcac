/*
 * Tells whether a sidecar changed outside this program since it was last known: by file stamp,
 * identity or modification time for the files, and by content hash for XMP sidecars.
 */
#include "sidecars/written_since.h"

#include "sidecars/sidecar_json.h"
#include "sidecars/xmp_writer.h"
#include "util/photo_paths.h"

namespace vt {

bool written_since(const std::string& file, const std::optional<FileStamp>& seen) { return entry_stamp(file) != seen; }

bool written_since(const std::string& file, const std::optional<PhotoIdentity>& seen) {
  return photo_identity(file) != seen;
}

bool written_after(const std::string& file, int64_t moment_ns) {
  const std::optional<FileStamp> st = entry_stamp(file);
  // A file that is now gone has no stamp, so it never counts as modified after the moment.
  return st && st->mtime_ns > moment_ns;
}

bool xmp_changed_elsewhere(bool known, const std::optional<std::string>& then, const std::optional<std::string>& now) {
  return known && then != now;
}

bool xmp_last_ours(const std::optional<std::string>& written, bool seen, const std::optional<std::string>& seen_hash,
                   const std::string& now, std::string_view bytes) {
  if (written) return *written == now;
  // The && keeps the packet parse for a file whose hash is unchanged.
  return !xmp_changed_elsewhere(seen, seen_hash, now) && is_own_packet(bytes);
}

std::optional<std::string> carried_written(const std::optional<std::string>& written, const std::string& was,
                                           const std::string& now) {
  // When `written` equals `was`, the old file held this program's own bytes, so the rewritten hash
  // replaces it.
  if (!written || xmp_changed_elsewhere(true, written, was)) return written;
  return now;
}

std::optional<FileStamp> json_sidecar_stamp(const std::string& folder) {
  return entry_stamp(join_path(folder, kSidecarJsonName));
}

}  // namespace vt
