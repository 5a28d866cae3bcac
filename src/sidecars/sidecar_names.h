#pragma once
// Which file is a photo's XMP sidecar. It is named for the photo's stem with
// the extension "xmp" (xmp_sidecar_path), so the photos of one stem share it;
// where the folder holds no file of that name, a file whose extension is "xmp"
// in other letters (IMG_0001.XMP, as cameras and some programs name it) is
// the sidecar. A sidecar keeps its spelling wherever it is written again,
// copied, moved or renamed with its photo.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/file_ops.h"

namespace vt {

// Sidecars whose extension is not written "xmp": the path `xmp_sidecar_path`
// gives, to the path of the file on disk.
using SidecarNames = std::unordered_map<std::string, std::string>;

// The files directly in `folder` whose extension is "xmp" in another letter
// case, keyed by the path with the extension in lower case; of two such files
// for one path, the first in name order.
SidecarNames xmp_case_variants(const std::string& folder);

// Of `xmp_case_variants`, those that are sidecars: the ones where `ops` finds
// no file of the usual name.
SidecarNames sidecar_names_in(const FileOps& ops, const std::string& folder);

// The sidecar of `photo`: its `xmp_sidecar_path`, or the file `names` puts there.
std::string sidecar_path_of(std::string_view photo, const SidecarNames& names);

// Folders' sidecars named in other letters, each folder listed the first time
// one of its photos has no sidecar of the usual name.
using FolderSidecarNames = std::unordered_map<std::string, SidecarNames>;

// The sidecar of `photo` as `ops` finds it on disk: its `xmp_sidecar_path`
// when that exists, else the file of another spelling; absent when it has none.
std::optional<std::string> sidecar_on_disk(const FileOps& ops, std::string_view photo, FolderSidecarNames& listed);

// The same, or the `xmp_sidecar_path` (where a new one is written) when it has none.
std::string existing_sidecar_path(std::string_view photo);

// Where the sidecar `sidecar` goes with its photo when the photo goes to
// `photo`: beside it, its extension spelled as before.
std::string sidecar_spelled_as(std::string_view photo, std::string_view sidecar);

}  // namespace vt
