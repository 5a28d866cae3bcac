#pragma once
// Copies and moves that never overwrite, never count a short copy as done and
// never remove a source before its copy is safely on disk. A new file is
// written under a hidden partial name in its folder and takes its final name
// only once whole, so a killed job never leaves a torn file under a real name.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"
#include "transfer/sidecar_place.h"

namespace vt {

// `name` in `folder` (join_path): one component in a held folder is named
// from the folder's descriptor, anything else by its path.
FilePath in_folder(const Folder& folder, std::string_view name);
// The first free file for `name` in `folder` (unique_destination): one that
// has no entry and that `claimed` (asked with whole paths) does not count as taken.
FilePath first_free(const FileOps& ops, const Folder& folder, std::string_view name,
                    const std::function<bool(const std::string&)>& claimed);

// The path a file went to, or the text of the failure.
struct PathOrError {
  std::optional<std::string> path;
  std::string error;
  explicit operator bool() const { return path.has_value(); }
};

// ".{name}.vantelle-part", the name shortened to fit a file name's 255 bytes.
std::string partial_name(std::string_view name);
// Whether a file name has the partial files' pattern.
bool is_partial_name(std::string_view name);
// Removes the partial files a stopped job left in `folder`: regular files of
// that pattern for a name a job writes (a photo or its XMP sidecar) that no
// writer holds, links never followed. Failures are ignored.
void remove_stale_partials(FileOps& ops, const Folder& folder);

// A new file on its way to its final name in `folder`.
struct PartialFile {
  Folder folder;
  std::string name;   // the final name wanted
  FilePath partial;   // where it is written meanwhile; empty once gone or placed
  int fd = -1;        // open, and so held, until it has its final name
  uint64_t size = 0;  // bytes written
};

// Creates the partial file for `name` in `folder` (a free partial name).
OsStatus open_partial(FileOps& ops, const Folder& folder, std::string_view name, PartialFile& out);
// Copies `source` into a new partial file for `name` in `folder`. It counts
// only when its byte count equals the source's size: "copie incomplète ({} /
// {} octets)". On failure nothing is left and the text is returned.
std::optional<std::string> write_partial_copy(FileOps& ops, const std::string& source, const Folder& folder,
                                              std::string_view name, PartialFile& out);
// Flushes its data (with `flush`); a failure removes it.
OsStatus seal_partial(FileOps& ops, PartialFile& file, bool flush);
// Told the path a file is about to take, just before it is put there (each
// free name tried): a failure stops the placement with that error. The file
// jobs put the photo's record beside it first.
using BeforePlace = std::function<OsStatus(const std::string& dest)>;

// Renames a sealed partial file, never replacing, to the first free path for
// its name (the next free one when another writer takes one first), then
// closes it. A failure removes it.
PathOrError place_partial(FileOps& ops, PartialFile& file, const BeforePlace& before = {});
// Removes a partial file that will not count, closing it first when open.
void drop_partial(FileOps& ops, PartialFile& file);

// Copies `source` into a new file for `name` in `folder` (first free name),
// size-checked; with `flush`, its data and its folder entry are also on disk.
PathOrError copy_new_size_checked(FileOps& ops, const std::string& source, const Folder& folder, std::string_view name,
                              bool flush, const BeforePlace& before = {});

// Told, before a photo carried with its sidecar takes `dest`, where that
// sidecar goes and what it holds there (null: no sidecar carried).
using BeforeCarry = std::function<OsStatus(const std::string& dest, const SidecarPlace* sidecar)>;

// Copy or move of a photo into `folder` under the first free path for `name`.
// A move is a no-replace rename; where that fails (another file system) the
// file is copied, size-checked and flushed, and only then is the source removed.
// A failure to remove the source is an error (the copy stays). `before` runs
// before the photo takes its name, so before it leaves its source.
// With `sidecar`, the photo takes only a name whose sidecar place is free
// (no sidecar there, and a stem no photo of `claims` holds) or holds the same
// bytes (sidecar_place.h), and one whose sidecar name is held by something
// not a file fails the photo, which stays where it is. A move then gives the
// photo its new name as a second name (or a size-checked copy), puts its sidecar
// there (renamed, or copied and flushed before its source is removed; only
// copied when it is `shared`), and only then removes the photo's source: a
// kill at any step leaves the sidecar beside a whole copy of its photo, and
// no sidecar alone.
// The sidecar arrives holding `bytes_beside` for the photo's new name.
// A photo whose sidecar cannot follow fails, and its copy at the destination
// is removed: it stays whole at its source with its sidecar, but where only
// the removal of the photo's source failed.
PathOrError copy_or_move(FileOps& ops, const std::string& source, const Folder& folder, std::string_view name,
                         bool move, const BeforeCarry& before = {},
                         const std::optional<SidecarToCarry>& sidecar = std::nullopt,
                         const SidecarClaims& claims = {});

// "copie principale OK, backup échoué : {}".
std::string backup_failure_error(const std::string& error);

// Writes `bytes` as a new file for `name` in `folder` (first free name); a
// failed write leaves nothing.
PathOrError write_new_file(FileOps& ops, const Folder& folder, std::string_view name,
                           const std::vector<uint8_t>& bytes);

}  // namespace vt
