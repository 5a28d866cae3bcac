#pragma once
// Copies and moves that never overwrite, never count a short copy as done and
// never remove a source before its copy is safely on disk.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"

namespace vt {

// The path a file went to, or the text of the failure.
struct PathOrError {
  std::optional<std::string> path;
  std::string error;
  explicit operator bool() const { return path.has_value(); }
};

// Creates a new file for `name` in `folder` under its first free name, trying
// the next free name when another writer takes one first. `path` and `fd` are
// set on success.
OsStatus create_unique(FileOps& ops, const std::string& folder, std::string_view name, std::string& path,
                       int& fd);

// Copies `source` into a new file for `name` in `folder` (first free name).
// The copy counts only when its byte count equals the source's size; with
// `flush`, its data and its folder entry are also on disk. A failed or short
// copy is removed: "copie incomplète ({} / {} octets)".
PathOrError copy_new_verified(FileOps& ops, const std::string& source, const std::string& folder,
                              std::string_view name, bool flush);

// Copy or move of a photo into `folder` under the first free path for `name`.
// A move is a no-replace rename; where that fails (another file system) the
// file is copied and verified, flushed, and only then is the source removed.
// A failure to remove the source is an error (the copy stays).
PathOrError copy_or_move(FileOps& ops, const std::string& source, const std::string& folder,
                         std::string_view name, bool move);

// Carries a photo's XMP sidecar to `dest` (replacing one of that name),
// copied through a temporary file or moved. Returns the failure, if any.
OsStatus carry_sidecar(FileOps& ops, const std::string& source, const std::string& dest, bool move);

// Ingest copy: creates root/sub/folders, then copy_new_verified with flush.
PathOrError copy_verified(FileOps& ops, const std::string& source, const std::string& root,
                          const std::vector<std::string>& subfolders, std::string_view name);

// "copie principale OK, backup échoué : {}".
std::string backup_failure_error(const std::string& error);

// Writes `bytes` as a new file for `name` in `folder` (first free name); a
// failed write removes its partial file.
PathOrError write_new_file(FileOps& ops, const std::string& folder, std::string_view name,
                           const std::vector<uint8_t>& bytes);

}  // namespace vt
