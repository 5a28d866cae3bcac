/*
 * Decides whether and where a photo's XMP sidecar travels with it. sidecar_to_carry reads the
 * source sidecar. It gives nothing to carry for a missing, oversized or non-file entry, and an
 * error for one that cannot be read. sidecar_place then checks the destination stem's eight
 * letter-case spellings of the extension against the bytes that bytes_beside gives. Only if no
 * sidecar stands there does it check the usual path against the claims sidecar_claims_in lists.
 */
#include "transfer/sidecar_place.h"

#include <sys/stat.h>

#include <vector>

#include "imaging/file_types.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"
#include "sidecars/xmp_size.h"
#include "transfer/sidecar_about.h"
#include "util/photo_paths.h"

namespace vt {

SidecarLookup sidecar_to_carry(const std::string& sidecar_path) {
  bool oversized = false;
  std::optional<FileContent> file = read_xmp_bytes(sidecar_path, &oversized);
  if (file) return SidecarLookup{SidecarToCarry{sidecar_path, std::move(file->bytes)}, std::nullopt};
  // Gone meanwhile, or not a sidecar: it stays where it is.
  if (oversized || entry_kind(sidecar_path) == EntryKind::None || is_not_a_file(sidecar_path)) return {};
  return SidecarLookup{std::nullopt, sidecar_unreadable_error(sidecar_path)};
}

std::string sidecar_unreadable_error(const std::string& path) {
  return "le sidecar " + std::string(file_name_of(path)) + " ne peut pas être lu";
}

SidecarClaims sidecar_claims_in(const std::string& folder) {
  SidecarClaims out;
  std::vector<std::string> names;
  if (list_regular_files(folder, names)) return out;
  for (const std::string& name : names)
    if (is_supported_image(name)) out.insert(xmp_sidecar_path(join_path(folder, name)));
  return out;
}

std::string bytes_beside(const SidecarToCarry& sidecar, const std::string& dest_photo) {
  if (sidecar.photos.empty()) return sidecar.bytes;
  const std::string_view new_stem = split_file_name(file_name_of(dest_photo)).stem;
  // Only the first photo's stem is compared. For example, IMG_1.CR2 and IMG_1.JPG put at
  // trip_1.jpg become trip_1.CR2 and trip_1.JPG, and a failed retarget keeps the original bytes.
  if (new_stem == split_file_name(sidecar.photos.front()).stem) return sidecar.bytes;
  std::vector<NameChange> moved;
  for (const std::string& photo : sidecar.photos) {
    const std::optional<std::string_view> ext = split_file_name(photo).ext;
    moved.emplace_back(photo, std::string(new_stem) + (ext ? "." + std::string(*ext) : std::string()));
  }
  std::optional<std::string> retargeted = retarget_about(sidecar.bytes, moved);
  return retargeted ? std::move(*retargeted) : sidecar.bytes;
}

SidecarPlace sidecar_place(const std::string& dest_photo, const SidecarToCarry& sidecar, const SidecarClaims& claims) {
  const std::string usual = xmp_sidecar_path(dest_photo);
  // Drops the three extension letters so that each spelling can be appended. A free sidecar keeps
  // the source's own letters, so .XMP stays .XMP.
  const std::string base = usual.substr(0, usual.size() - 3);
  SidecarPlace out{SidecarPlace::Free, base + sidecar.source.substr(sidecar.source.size() - 3),
                   bytes_beside(sidecar, dest_photo)};
  bool taken = false;
  std::optional<std::string> same;
  for (int spelling = 0; spelling < 8; ++spelling) {
    std::string path = base;
    // Bit i of spelling makes letter i uppercase by clearing 0x20: spelling 5 (binary 101) gives
    // XmP.
    for (int i = 0; i < 3; ++i) path += char("xmp"[i] & ~((spelling >> i & 1) ? 0x20 : 0));
    struct stat st;
    // lstat does not follow links, so a link under that name counts as NotAFile.
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode)) return SidecarPlace{SidecarPlace::NotAFile, path};
    if (uint64_t(st.st_size) != out.bytes.size()) {
      taken = true;
      continue;
    }
    const std::optional<FileContent> there = read_whole_file(path);
    if (there && there->bytes == out.bytes) {
      if (!same) same = path;
    } else {
      taken = true;
    }
  }
  // A differing sidecar in any spelling wins over an identical one, and the claims matter only
  // when no sidecar stands.
  if (taken) return SidecarPlace{SidecarPlace::Taken, {}};
  if (same) return SidecarPlace{SidecarPlace::Same, *same, std::move(out.bytes)};
  if (claims.count(usual)) return SidecarPlace{SidecarPlace::Taken, {}};
  return out;
}

std::string sidecar_not_a_file_error(const std::string& path) {
  return "le nom du sidecar " + std::string(file_name_of(path)) + " est pris par autre chose qu'un fichier";
}

}  // namespace vt
