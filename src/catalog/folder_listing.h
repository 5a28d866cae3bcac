#pragma once
// Which entries of a folder are photos, and the one-level listing of a folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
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

// ".kx_ren_{index}.tmp": the name a batch rename gives a photo between its two
// moves. A file under such a name is a photo whose rename was cut short.
std::string rename_temp_name(size_t index);
bool is_rename_temp_name(std::string_view name);

// The photos directly inside `folder` (a link to a folder is followed, links inside
// it are not), keyed like every photo of the folder and sorted in path order:
// its supported images and the files under a rename's temporary names, so
// that no cut-short rename hides a photo. An unreadable folder gives none.
std::vector<std::string> list_folder(const std::string& folder);

}  // namespace vt
