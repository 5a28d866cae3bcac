#pragma once
// Renaming a file to a name that must be free, on every file system: where
// the kernel's no-replace rename is missing, through a hard link, and where
// hard links are missing too (exFAT through FUSE), through an empty
// placeholder that claims the name first. A file the caller did not make is
// never replaced.
#include <sys/stat.h>
#include <sys/types.h>

namespace vt {

// The system calls such a rename makes, with the system's contract (-1 and
// errno on failure): the program passes the system's, tests their own to
// play a file system that lacks some.
struct RenameCalls {
  int (*renameat2)(int from_dir, const char* from, int to_dir, const char* to, unsigned flags);
  int (*linkat)(int from_dir, const char* from, int to_dir, const char* to, int flags);
  int (*unlinkat)(int dir, const char* name, int flags);
  int (*openat)(int dir, const char* name, int flags, mode_t mode);
  int (*fstat)(int fd, struct stat* st);
  int (*fstatat)(int dir, const char* name, struct stat* st, int flags);
  int (*close)(int fd);
  int (*renameat)(int from_dir, const char* from, int to_dir, const char* to);
};

const RenameCalls& system_rename_calls();

// Renames `from` (in the folder `from_dir`, AT_FDCWD for a path) to `to`
// while no entry of that name exists. Returns 0 or the errno: EEXIST when the
// name is taken, whichever way was tried.
int rename_no_replace(const RenameCalls& calls, int from_dir, const char* from, int to_dir, const char* to);

}  // namespace vt
