#include "catalog/folder_listing.h"

#include <algorithm>

#include "catalog/path_order.h"
#include "catalog/photo_paths.h"

namespace vt {

std::vector<std::string> list_folder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator walker(folder, ec);
  if (ec) return {};
  std::vector<std::string> photos;
  while (auto path = scan_filter(walker)) {
    // Keys are built like the sidecar reader builds them, so both name the same photo.
    photos.push_back(join_path(folder, std::filesystem::path(*path).filename().string()));
  }
  std::stable_sort(photos.begin(), photos.end(),
                   [](const std::string& a, const std::string& b) { return path_less(a, b); });
  return photos;
}

}  // namespace vt
