#pragma once
// Whether someone else wrote a sidecar since this program last knew it: the
// one home of that test, in two kinds. By file stamp or identity: a folder's
// open reads its ".vantelle.json" again, a save takes in the entries others
// wrote there, and the records kept aside at a close give way to a newer
// decision in ".vantelle.json" or the XMP sidecar. By content hash
// (`xmp_content_hash`) against what this program last wrote or saw in an XMP
// sidecar: the open takes a changed one into the records, and a save neither
// overwrites (unless the photo was edited here since) nor removes it
// (xmp_pending.h says why content, not times).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "sidecars/records_ahead.h"

namespace vt {

// `seen`: the file's stamp as this program last read or wrote it (absent:
// there was no file). Any difference, the file's removal included, counts.
bool written_since(const std::string& file, const std::optional<FileStamp>& seen);

// The same across a remount, where the device and inode numbers may differ:
// `seen` is the file's identity (size and modification time; absent: no file).
bool written_since(const std::string& file, const std::optional<PhotoIdentity>& seen);

// For what was noted only by the time it was written (`moment_ns`, a
// modification time): the file was modified after it.
bool written_after(const std::string& file, int64_t moment_ns);

// Whether the XMP sidecar changed since this program last knew it, by content
// hash. `known`: whether anything is known of it; `then`: the hash written or
// seen there (absent: there was no file); `now`: the hash of what stands there
// (absent: no file). Nothing known counts as no change.
bool xmp_changed_elsewhere(bool known, const std::optional<std::string>& then, const std::optional<std::string>& now);

// Whether the XMP sidecar holding `bytes`, of hash `now`, holds what this
// program last wrote there. With `written` (that hash) known, its equality;
// else the file must be unchanged since it was seen (`seen`, `seen_hash` as
// `known`, `then` above) and be this program's packet (`is_own_packet`,
// asked only then: it parses the file).
bool xmp_last_ours(const std::optional<std::string>& written, bool seen, const std::optional<std::string>& seen_hash,
                   const std::string& now, std::string_view bytes);

// What this program knows of a sidecar carried to another name (a copy, a
// move, a rename) as the new name's `written`: `written` as the old name had
// it, but where the sidecar held just that (this program's bytes, of hash
// `was`) and the carry rewrote it (to bytes of hash `now`), the new bytes'.
// A sidecar changed elsewhere before it went keeps the old hash, so that its
// new folder takes that change in as its old one would have.
std::optional<std::string> carried_written(const std::optional<std::string>& written, const std::string& was,
                                           const std::string& now);

// The stamp of the folder's ".vantelle.json" as it stands now.
std::optional<FileStamp> json_sidecar_stamp(const std::string& folder);

}  // namespace vt
