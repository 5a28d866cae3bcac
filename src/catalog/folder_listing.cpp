#include "catalog/folder_listing.h"

#include <algorithm>

#include "imaging/file_types.h"
#include "util/path_order.h"
#include "util/photo_paths.h"
#include "platform/file_ops.h"

namespace vt {

namespace {

constexpr std::string_view kRenameTempHead = ".kx_ren_", kRenameTempTail = ".tmp";

}  // namespace

std::string rename_temp_name(size_t index) {
  return std::string(kRenameTempHead) + std::to_string(index) + std::string(kRenameTempTail);
}

bool is_rename_temp_name(std::string_view name) {
  if (name.size() <= kRenameTempHead.size() + kRenameTempTail.size() || !name.starts_with(kRenameTempHead) ||
      !name.ends_with(kRenameTempTail))
    return false;
  const std::string_view digits =
      name.substr(kRenameTempHead.size(), name.size() - kRenameTempHead.size() - kRenameTempTail.size());
  return digits.find_first_not_of("0123456789") == std::string_view::npos;
}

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
    // Regular files only, as listed; a rename's temporary names are photos mid-rename.
    if (scan_filter(true, name) || is_rename_temp_name(name)) photos.push_back(prefix + name);
  std::stable_sort(photos.begin(), photos.end(),
                   [](const std::string& a, const std::string& b) { return path_less(a, b); });
  return photos;
}

}  // namespace vt
