#pragma once
// Backups of sidecars this program did not write, made before it replaces or
// removes them: each distinct version is kept once, under a free name.
#include <string>
#include <string_view>

#include "platform/atomic_file.h"

namespace vt {

// "<stem>.<ext>.bak" for n = 0, then "<stem> (n).<ext>.bak" ("IMG_0001 (1).xmp.bak",
// ".vantelle (1).json.bak").
std::string backup_path(const std::string& sidecar, int n);

// Keeps the version of `sidecar` that is on disk (its entry stamp `stamp`)
// unless it is this program's own (`ours` on its bytes, or the memo says so)
// or an equal backup exists. A symbolic link is kept as a link to the same
// target, never as a copy of what it points to; a copy gets at most the
// original's permissions. An error means the version could not be kept: the
// caller must then leave the sidecar alone.
FileError keep_foreign_version(const std::string& sidecar, const FileStamp& stamp,
                               bool (*ours)(std::string_view bytes));

// The same, but only while `sidecar` has no backup yet: before a rewrite that
// keeps everything of the other program's, one copy of its file is enough.
FileError keep_first_foreign_version(const std::string& sidecar, const FileStamp& stamp,
                                     bool (*ours)(std::string_view bytes));

}  // namespace vt
