#pragma once
// Finishing a batch rename that was cut short, from the plan it left in the folder.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_ops.h"

namespace vt {

struct RenameRecovery {
  std::optional<std::string> error;  // for the status bar
};

// The most a folder of `folder_files` files can need of a plan: at most two
// photos per file, and the bytes of that many of the longest entries the plan
// writes, within a fixed cap.
struct RenamePlanBounds {
  uint64_t entries = 0, bytes = 0;
};
RenamePlanBounds rename_plan_bounds(size_t folder_files);

// When `folder` holds the plan of an interrupted rename, before anything of it
// is listed: every photo found under its temporary name goes to its new name,
// or back to its old one when the new one is taken, or stays when both are (the
// listing shows it there); its XMP sidecar follows it the same way; the records
// of ".vantelle.json" follow the photos (under the sidecar lock); then the plan
// goes. Only files the plan identifies move, and only to names it gives inside
// the folder. A plan that cannot be read, names a file outside the folder, or is
// larger than the folder could need (not read then) is not used but set aside
// under a free name, as the record of the names it holds.
RenameRecovery finish_interrupted_rename(FileOps& ops, const std::string& folder);

}  // namespace vt
