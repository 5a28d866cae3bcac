#pragma once
// Directory listing for the in-app folder browser (used when no picker
// program is installed).
#include <string>
#include <vector>

namespace vt {

struct SubFolders {
  std::vector<std::string> names;  // byte order
  std::string error;               // empty when the directory was read
};

// The visible sub-directories of `dir`: no files, no names starting with
// '.', and no symbolic links (so the browser never walks into a loop).
// A directory that cannot be read gives no names and an error text.
SubFolders list_sub_folders(const std::string& dir);

// `path` without its last component; trailing slashes are ignored and
// "/" (or a path with no parent) gives "/".
std::string parent_folder(const std::string& path);

// `dir` + "/" + `name`, without doubling the slash of "/".
std::string child_folder(const std::string& dir, const std::string& name);

// Where the browser starts: $HOME when it is a directory, else "/".
std::string browse_start_folder();

}  // namespace vt
