#include "sidecars/sidecar_backup.h"

#include "util/photo_paths.h"
#include "sidecars/sidecar_memo.h"

namespace vt {

namespace {

// Past this many versions of one file something is rewriting it in a loop:
// the sidecar is left alone rather than another backup made.
constexpr int kMaxBackups = 1000;

// Why keeping a version failed, with the sidecar's name.
FileError too_many_backups(const std::string& sidecar) {
  return "Impossible de garder une copie de « " + std::string(file_name_of(sidecar)) +
         " » : trop de copies de sauvegarde";
}

// The first backup name that is free or already holds this version.
template <class Same, class Make>
FileError keep_once(const std::string& sidecar, Same same, Make make) {
  for (int n = 0; n < kMaxBackups; ++n) {
    const std::string bak = backup_path(sidecar, n);
    const EntryKind kind = entry_kind(bak);
    if (kind == EntryKind::None) return make(bak);
    if (same(bak, kind)) return std::nullopt;
  }
  return too_many_backups(sidecar);
}

}  // namespace

std::string backup_path(const std::string& sidecar, int n) {
  if (n == 0) return sidecar + ".bak";
  const std::optional<std::string_view> ext = split_file_name(file_name_of(sidecar)).ext;
  const size_t dot = ext ? sidecar.size() - ext->size() - 1 : sidecar.size();
  return sidecar.substr(0, dot) + " (" + std::to_string(n) + ")" + sidecar.substr(dot) + ".bak";
}

FileError keep_first_foreign_version(const std::string& sidecar, const FileStamp& stamp,
                                     bool (*ours)(std::string_view bytes)) {
  if (entry_kind(backup_path(sidecar, 0)) != EntryKind::None) return std::nullopt;
  return keep_foreign_version(sidecar, stamp, ours);
}

FileError keep_foreign_version(const std::string& sidecar, const FileStamp& stamp,
                               bool (*ours)(std::string_view bytes)) {
  if (auto own = memo_readable(sidecar, stamp); own && *own) return std::nullopt;
  const EntryKind kind = entry_kind(sidecar);
  if (kind == EntryKind::Link) {
    const auto target = link_target(sidecar);
    if (!target) return std::nullopt;
    // Reading through the link only decides whether it is ours; nothing of it is copied.
    if (auto file = read_whole_file(sidecar); file && ours(file->bytes)) return std::nullopt;
    return keep_once(
        sidecar, [&](const std::string& bak, EntryKind k) { return k == EntryKind::Link && link_target(bak) == target; },
        [&](const std::string& bak) { return create_link(bak, *target); });
  }
  if (kind != EntryKind::Regular) return std::nullopt;  // nothing a copy could keep
  auto file = read_whole_file(sidecar);
  if (!file) return std::nullopt;
  const bool own = ours(file->bytes);
  memo_remember(sidecar, file->stamp, file->bytes, own);
  if (own) return std::nullopt;
  return keep_once(
      sidecar,
      [&](const std::string& bak, EntryKind k) {
        if (k != EntryKind::Regular) return false;
        // A backup of another size holds another version: it is not read (one
        // may be huge).
        const auto bak_stamp = entry_stamp(bak);
        if (!bak_stamp || bak_stamp->size != file->bytes.size()) return false;
        auto old = read_whole_file(bak);
        return old && old->bytes == file->bytes;
      },
      [&](const std::string& bak) { return create_new_file(bak, file->bytes, file->mode); });
}

}  // namespace vt
