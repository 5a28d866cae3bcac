#pragma once
// Which entries of a folder are photos, and the one-level listing of a folder.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// ".kx_ren_{index}.tmp": the name a batch rename gives a photo between its two
// moves. A file under such a name is a photo whose rename was cut short.
std::string rename_temp_name(size_t index);
bool is_rename_temp_name(std::string_view name);

// The photos directly inside `folder` (a link to a folder is followed, links inside
// it are not), keyed like every photo of the folder and sorted in path order:
// its supported images and the files under a rename's temporary names, so
// that no cut-short rename hides a photo. An unreadable folder gives none.
std::vector<std::string> list_folder(const std::string& folder);

}  // namespace vt
