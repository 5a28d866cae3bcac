#pragma once
// Which entries of a folder are photos, and the one-level listing of a folder.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "imaging/file_types.h"

namespace vt {

// Draws entries from a directory walker (one level or recursive) until one is a
// photo: errors, directories and links of any kind are skipped, and so is every
// file that is not a supported image. None when the walk is over.
template <class Walker>
std::optional<std::string> scan_filter(Walker& walker) {
  std::error_code ec;
  for (; walker != Walker(); walker.increment(ec)) {
    if (ec) return std::nullopt;  // the walker ends itself on an error it cannot pass
    // The entry's own type as the walk read it with the name, where the file
    // system gives it: no call per file. Not a link, so its status is its own.
    std::error_code link_ec, type_ec;
    if (walker->is_symlink(link_ec) || link_ec || !walker->is_regular_file(type_ec) || type_ec) continue;
    std::string path = walker->path().string();
    if (!is_supported_image(path)) continue;
    walker.increment(ec);
    return path;
  }
  return std::nullopt;
}

// The photos directly inside `folder` (a link to a folder is followed, links inside
// it are not), keyed like every photo of the folder and sorted in path order.
// An unreadable folder gives none.
std::vector<std::string> list_folder(const std::string& folder);

}  // namespace vt
