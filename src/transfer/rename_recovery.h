#pragma once
// Finishing a batch rename that was cut short, from the plan it left in the folder.
#include <optional>
#include <string>
#include <vector>

#include "platform/file_ops.h"

namespace vt {

struct RenameRecovery {
  std::optional<std::string> error;  // for the status bar
  std::vector<std::string> stuck;    // photos left under their temporary names
};

// When `folder` holds the plan of an interrupted rename, before anything of it
// is listed: every photo found under its temporary name goes to its new name,
// or back to its old one when the new one is taken, or stays when both are; its
// XMP sidecar follows it the same way; the records of ".vantelle.json" follow
// the photos (under the sidecar lock); then the plan goes. Only files the plan
// identifies move, and only to names it gives inside the folder; a plan that
// cannot be read, or names a file outside the folder, is removed unused.
RenameRecovery finish_interrupted_rename(FileOps& ops, const std::string& folder);

// The folder's photo list with the photos left under temporary names, in path order.
void add_stuck_photos(std::vector<std::string>& files, const RenameRecovery& recovery);

}  // namespace vt
