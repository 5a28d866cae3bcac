#pragma once
// Whether someone else wrote a sidecar since this program last knew it: the
// one test by which a folder's open reads its ".vantelle.json" again, a save
// takes in the entries others wrote there, and the records kept aside at a
// close give way to a newer decision.
#include <cstdint>
#include <optional>
#include <string>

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

// The stamp of the folder's ".vantelle.json" as it stands now.
std::optional<FileStamp> json_sidecar_stamp(const std::string& folder);

}  // namespace vt
