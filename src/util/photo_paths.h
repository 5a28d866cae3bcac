#pragma once
// Path helpers of the sidecars. Paths are byte strings with "/" separators.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// The last component ("" for a path ending in a separator or for "..").
std::string_view file_name_of(std::string_view path);

// A file name split the way file names split: at the last '.', unless that dot
// is the first character (".hidden" is all stem) or the name is "..". The
// extension, letter case aside, tells a photo's type; photos of one stem share
// the sidecar "<stem>.xmp"; a numbered name goes between them ("IMG (1).JPG").
// Bytes only: whether a part is text is for the caller to judge.
struct NameParts {
  std::string_view stem;
  std::optional<std::string_view> ext;  // absent without a dot; may be empty ("x.")
};
NameParts split_file_name(std::string_view name);

// The path with its extension replaced by `ext`, or `ext` added where its file
// name has none: "a/IMG.CR2" -> "a/IMG.xmp", "a/.hidden" -> "a/.hidden.xmp".
std::string with_extension(std::string_view path, std::string_view ext);

// The folder part of a path ("/" for a file at the root); absent when the
// path has no separator.
std::optional<std::string> folder_of(std::string_view path);

// The path with its last component replaced by `name`: "a/IMG.CR2" -> "a/name".
std::string with_file_name(std::string_view path, std::string_view name);

// The XMP sidecar a photo shares with every photo of the same stem.
std::string xmp_sidecar_path(std::string_view photo);

// Files of one shot (a RAW and its JPEG, "twins"): the same folder and the
// same name but for the extension, so they share one XMP sidecar and must keep
// sharing it: ingest and rename give them one {seq} and one new stem, bursts
// count them once. The shot of each path, numbered from 0 in the order in
// which the shots first appear.
std::vector<size_t> shot_numbers(const std::vector<std::string>& paths);

// The twins of `photo` in `files` (a folder's photos in path order): the other
// files of its shot, in path order.
std::vector<std::string> twins_in(const std::vector<std::string>& files, std::string_view photo);

// Joins a name to a folder like a photo key ("<folder>/<name>", trailing separators
// of the folder trimmed); an absolute name replaces the folder. "." components and
// repeated separators of the name are dropped so equal paths give equal keys.
std::string join_path(std::string_view folder, std::string_view name);

// `path` relative to `folder`, compared component by component; absent when the
// folder is not a leading part of the path.
std::optional<std::string> relative_path(std::string_view folder, std::string_view path);

}  // namespace vt
