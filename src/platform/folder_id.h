#pragma once
// A directory as the file system knows it, whatever path reaches it.
#include <cstdint>
#include <optional>
#include <string>

namespace vt {

// A folder moved away and another one put at its path give two identities;
// two paths to one folder (through a link, for instance) give one.
struct FolderId {
  uint64_t dev = 0, ino = 0;
  bool operator==(const FolderId&) const = default;
  auto operator<=>(const FolderId&) const = default;
};

// Identity of what `dir` names now (a link to a folder is followed); absent when it names no folder.
std::optional<FolderId> folder_id(const std::string& dir);

}  // namespace vt
