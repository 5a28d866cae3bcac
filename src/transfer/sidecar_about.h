#pragma once
// The photo an XMP sidecar names in its rdf:about, brought along when the
// photo is renamed, so that the moved sidecar does not name a file that is
// gone until the next save rewrites it.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_ops.h"

namespace vt {

// Old and new file name of a renamed photo.
using NameChange = std::pair<std::string, std::string>;

// `text` with its rdf:about naming the new name of the photo it named, when
// it names one of `moved` (the photos that now use the sidecar, all of one
// old stem), or the first of them when it names another file of their old
// stem (a RAW that kept its name, for instance). Absent when the text names
// nothing of that stem (another program's empty about, say) or stays as it is.
std::optional<std::string> retarget_about(std::string_view text, const std::vector<NameChange>& moved);

// The content hashes (xmp_content_hash) of a sidecar's bytes before and
// after it was retargeted; the same where it was left as it was.
struct RetargetHashes {
  std::string was, now;
};

// Rewrites the sidecar at `path` so (atomically, flushed); a sidecar that
// needs no change is left alone. Failures are the sidecar writes' and ignored.
// Absent when no sidecar could be read there.
std::optional<RetargetHashes> retarget_sidecar(FileOps& ops, const std::string& path,
                                               const std::vector<NameChange>& moved);

// A new sidecar `dest` holding the bytes of `source` retargeted to `moved`,
// written whole before it takes its name and never over another file; once
// written, `hashes` (when given) says what it was made from and holds.
OsStatus copy_sidecar_retargeted(FileOps& ops, const std::string& source, const std::string& dest,
                                 const std::vector<NameChange>& moved, RetargetHashes* hashes = nullptr);

}  // namespace vt
