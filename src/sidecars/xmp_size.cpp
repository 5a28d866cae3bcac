/*
 * Checks with stat what stands under a sidecar's name, and reads a sidecar's bytes only up to the
 * size cap, saying whether the cap stopped the read.
 */
#include "sidecars/xmp_size.h"

#include <sys/stat.h>

namespace vt {

bool is_not_a_file(const std::string& path) {
  struct stat st;
  // When stat fails, as for a missing path, the answer is false.
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool leave_xmp_alone(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxXmpSidecarBytes;
}

bool fits_xmp_cap(std::string_view text) { return text.size() <= kMaxXmpSidecarBytes; }

std::optional<FileContent> read_xmp_bytes(const std::string& path, bool* oversized) {
  bool too_large = false;
  std::optional<FileContent> file = read_file_at_most(path, kMaxXmpSidecarBytes, too_large);
  // Written on every call, so a stale true from an earlier read never remains.
  if (oversized) *oversized = too_large;
  return file;
}

}  // namespace vt
