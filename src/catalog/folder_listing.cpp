#include "catalog/folder_listing.h"

#include <algorithm>

#include "catalog/path_order.h"
#include "catalog/photo_paths.h"
#include "platform/file_ops.h"

namespace vt {

std::vector<std::string> list_folder(const std::string& folder) {
  // Read with the entry types the directory gives, by name: a folder of ten
  // thousand photos and their sidecars is listed without a call per file.
  std::vector<std::string> names;
  if (folder.empty() || list_regular_files(folder, names)) return {};
  // Keys are built like the sidecar reader builds them, so both name the same
  // photo: an entry's name is one plain component, so joining it to the folder
  // is appending it to the folder's joined form.
  const std::string prefix = join_path(folder, "");
  std::vector<std::string> photos;
  photos.reserve(names.size());
  for (const std::string& name : names)
    if (is_supported_image(name)) photos.push_back(prefix + name);
  std::stable_sort(photos.begin(), photos.end(),
                   [](const std::string& a, const std::string& b) { return path_less(a, b); });
  return photos;
}

}  // namespace vt
