/*
 * Reads a folder's device and inode through stat, following links; non-directories give nothing.
 */
#include "platform/folder_id.h"

#include <sys/stat.h>

namespace vt {

std::optional<FolderId> folder_id(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return FolderId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace vt
