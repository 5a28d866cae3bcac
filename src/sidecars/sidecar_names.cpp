/*
 * Maps a photo's usual XMP sidecar path to a file in the same folder whose extension is "xmp" in
 * another letter case. Folder listings supply these variants, and any variant whose usual-named
 * file exists is dropped. sidecar_on_disk caches each folder's listing in the map it is given.
 */
#include "sidecars/sidecar_names.h"

#include <dirent.h>

#include "util/photo_paths.h"

namespace vt {

SidecarNames xmp_case_variants(const std::string& folder) {
  SidecarNames out;
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened yields no variants.
  if (!dir) return out;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    const std::optional<std::string_view> ext = split_file_name(name).ext;
    if (!ext || ext->size() != 3 || *ext == "xmp") continue;
    bool xmp = true;
    // Setting bit 0x20 lowers an ASCII capital, so X/x, M/m and P/p each match their lower-case
    // letter.
    for (size_t i = 0; i < 3; ++i) xmp &= ((*ext)[i] | 0x20) == "xmp"[i];
    if (!xmp) continue;
    std::string path = join_path(folder, name);
    std::string key = xmp_sidecar_path(path);
    auto [it, fresh] = out.try_emplace(std::move(key), path);
    // readdir order is unspecified, so of IMG.XMP and IMG.Xmp the smaller path is kept whichever
    // comes first: IMG.XMP, because 'M' sorts before 'm'.
    if (!fresh && path < it->second) it->second = std::move(path);
  }
  ::closedir(dir);
  return out;
}

SidecarNames sidecar_names_in(const FileOps& ops, const std::string& folder) {
  SidecarNames names = xmp_case_variants(folder);
  std::erase_if(names, [&](const auto& n) { return ops.exists(n.first); });
  return names;
}

std::string sidecar_path_of(std::string_view photo, const SidecarNames& names) {
  std::string sidecar = xmp_sidecar_path(photo);
  if (names.empty()) return sidecar;
  const auto it = names.find(sidecar);
  return it == names.end() ? sidecar : it->second;
}

std::optional<std::string> sidecar_on_disk(const FileOps& ops, std::string_view photo, FolderSidecarNames& listed) {
  std::string usual = xmp_sidecar_path(photo);
  if (ops.exists(usual)) return usual;
  const std::string folder = folder_of(photo).value_or(".");
  auto it = listed.find(folder);
  // The folder is listed only on the first miss there; later photos in it reuse that listing.
  if (it == listed.end()) it = listed.emplace(folder, sidecar_names_in(ops, folder)).first;
  const auto named = it->second.find(usual);
  // The listing may be older than the disk, so the variant's existence is checked again.
  if (named == it->second.end() || !ops.exists(named->second)) return std::nullopt;
  return named->second;
}

std::string existing_sidecar_path(std::string_view photo) {
  FolderSidecarNames listed;
  return sidecar_on_disk(system_file_ops(), photo, listed).value_or(xmp_sidecar_path(photo));
}

std::string sidecar_spelled_as(std::string_view photo, std::string_view sidecar) {
  const std::optional<std::string_view> ext = split_file_name(file_name_of(sidecar)).ext;
  return with_extension(photo, ext && !ext->empty() ? *ext : std::string_view("xmp"));
}

}  // namespace vt
