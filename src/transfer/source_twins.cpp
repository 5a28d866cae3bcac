#include "transfer/source_twins.h"

#include <algorithm>
#include <vector>

#include "imaging/file_types.h"
#include "platform/file_ops.h"
#include "util/photo_paths.h"

namespace vt {

namespace {

// The photo's folder, and its sidecar path as the folder's listing names it.
std::pair<std::string, std::string> folder_and_sidecar(const std::string& photo) {
  std::string folder = folder_of(photo).value_or(".");
  std::string sidecar = xmp_sidecar_path(join_path(folder, file_name_of(photo)));
  return {std::move(folder), std::move(sidecar)};
}

}  // namespace

bool twin_stays(SourceTwins& twins, const std::string& photo) {
  const auto [folder, sidecar] = folder_and_sidecar(photo);
  if (twins.listed.insert(folder).second) {
    std::vector<std::string> names;
    if (!list_regular_files(folder, names))
      for (const std::string& name : names)
        if (is_supported_image(name)) twins.photos[xmp_sidecar_path(join_path(folder, name))].insert(name);
  }
  const auto it = twins.photos.find(sidecar);
  if (it == twins.photos.end()) return false;
  const std::string_view name = file_name_of(photo);
  return std::any_of(it->second.begin(), it->second.end(), [&](const std::string& n) { return n != name; });
}

void twin_left(SourceTwins& twins, const std::string& photo) {
  const auto [folder, sidecar] = folder_and_sidecar(photo);
  if (const auto it = twins.photos.find(sidecar); it != twins.photos.end()) it->second.erase(std::string(file_name_of(photo)));
}

}  // namespace vt
