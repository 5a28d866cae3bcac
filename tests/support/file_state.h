#pragma once
// What tells a file left untouched from one replaced or rewritten: its inode,
// modification time and size as lstat gives them.
#include <sys/stat.h>

#include <string>

namespace vt::test {

inline struct stat stat_of(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

inline bool same_file_state(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_size == b.st_size;
}

}  // namespace vt::test
