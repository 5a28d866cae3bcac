#pragma once
// The file moves of a batch rename: every photo first to a temporary name in
// its folder, then to its new name, its XMP sidecar alongside under its own
// spelling (IMG_0001.XMP stays in capitals). No move ever replaces a file: a
// name that turns out to be taken fails that move, which leaves the photo (or
// its sidecar) where it was and records an error line.
// Before the first move the plan is written to the folder (rename_journal.h).
#include <optional>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "sidecars/xmp_pending.h"
#include "transfer/rename_plan.h"

namespace vt {

// A photo that now lives under another path: its new one, or its temporary
// one when it could not go forward and its old name was taken meanwhile.
struct RenamedPhoto {
  std::string source;
  std::string final_path;
};

struct RenameMoves {
  bool started = false;               // false: the plan could not be written, nothing moved
  std::optional<std::string> journal;  // the folder whose plan goes once its records are saved
  std::vector<RenamedPhoto> renamed;  // plan order
  std::vector<std::string> errors;    // "{file name} : {error}"
  // The sidecars that reached the new names, for what the window knows of them.
  std::vector<SidecarRenamed> sidecars;
};

// ".kx_ren_{index}.tmp" beside `path`.
std::string rename_temp_path(const std::string& path, size_t index);

// Carries out a conflict-free plan, after writing it to the folder; the caller
// removes it once the records are saved under the new names (a plan that
// cannot be written starts nothing). Entries already named as planned are left
// alone but keep their position for the temporary names. A sidecar follows its
// photo only when its new name is free or is the sidecar of another photo being
// renamed; a sidecar that stays behind gets an error line too. A sidecar shared
// with a photo that keeps its name (one of the plan's, or of `folder_photos`:
// the RAW of a renamed JPEG) stays with that photo, and the renamed one gets a
// copy. A sidecar that reaches its new name names the photo's new name. A
// photo stuck under its temporary name whose old name another file took is
// reported as renamed to the temporary name, its sidecar beside it.
RenameMoves move_planned_files(FileOps& ops, const RenamePlan& plan,
                               const std::vector<std::string>& folder_photos = {});

}  // namespace vt
