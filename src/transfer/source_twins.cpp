/*
 * Tracks, for each sidecar path, which supported photos of a source folder would share it, so that
 * a move knows whether a twin stays behind. twin_stays lists a folder on its first query and
 * answers from that listing. twin_left then drops a moved photo's name so that later queries stop
 * counting it.
 */
#include "transfer/source_twins.h"

#include <algorithm>
#include <vector>

#include "imaging/file_types.h"
#include "platform/file_ops.h"
#include "util/photo_paths.h"

namespace vt {

namespace {

// A photo's sidecar path as its folder's listing names it.
std::string listed_sidecar(const std::string& folder, std::string_view name) {
  return xmp_sidecar_path(join_path(folder, name));
}

}  // namespace

bool twin_stays(SourceTwins& twins, const std::string& photo) {
  const std::string folder = folder_of(photo).value_or(".");
  // The folder is marked as listed before the listing runs, so a folder whose listing fails is
  // never retried and reports no twins.
  if (twins.listed.insert(folder).second) {
    std::vector<std::string> names;
    if (!list_regular_files(folder, names))
      for (std::string& name : names)
        if (is_supported_image(name)) twins.photos[listed_sidecar(folder, name)].insert(std::move(name));
  }
  const std::string_view name = file_name_of(photo);
  const auto it = twins.photos.find(listed_sidecar(folder, name));
  return it != twins.photos.end() &&
         std::any_of(it->second.begin(), it->second.end(), [&](const std::string& n) { return n != name; });
}

void twin_left(SourceTwins& twins, const std::string& photo) {
  const std::string_view name = file_name_of(photo);
  const auto it = twins.photos.find(listed_sidecar(folder_of(photo).value_or("."), name));
  if (it != twins.photos.end()) it->second.erase(std::string(name));
}

}  // namespace vt
