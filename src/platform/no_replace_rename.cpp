#include "platform/no_replace_rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace vt {

namespace {

// The answers that mean "this file system cannot do that", as opposed to a
// refusal of this rename (EEXIST above all: the name is taken). ENOTSUP is
// EOPNOTSUPP on Linux. A link's EPERM may also be the kernel's protection of
// another owner's file, where the placeholder serves as well.
bool no_noreplace_rename(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }
bool no_hard_links(int err) { return err == EPERM || err == EOPNOTSUPP || err == ENOSYS; }

bool is_placeholder(const struct stat& now, const struct stat& made) {
  return now.st_dev == made.st_dev && now.st_ino == made.st_ino && S_ISREG(now.st_mode) && now.st_size == 0;
}

// The name is claimed with an empty file created exclusively (never through a
// link), then the file is renamed over it: rename(2) replaces only that
// placeholder. Between the two calls another process could write into it
// (it is the user's own, mode 0600) or rename a file of its own over it, which
// the rename would then replace; that window is accepted, as nothing smaller
// is to be had there. A failed rename removes the placeholder only while it is
// still the empty file made here, so a user's file that took the name stays.
int rename_over_placeholder(const RenameCalls& calls, int from_dir, const char* from, int to_dir, const char* to) {
  const int fd = calls.openat(to_dir, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  struct stat made;
  const bool known = calls.fstat(fd, &made) == 0;
  // Closed before the rename: FUSE keeps a replaced file that is still open
  // under a hidden name of its own.
  calls.close(fd);
  if (calls.renameat(from_dir, from, to_dir, to) == 0) return 0;
  const int err = errno;
  struct stat now;
  if (known && calls.fstatat(to_dir, to, &now, AT_SYMLINK_NOFOLLOW) == 0 && is_placeholder(now, made))
    calls.unlinkat(to_dir, to, 0);
  return err;
}

}  // namespace

const RenameCalls& system_rename_calls() {
  static const RenameCalls calls{
      [](int fd, const char* f, int td, const char* t, unsigned flags) { return ::renameat2(fd, f, td, t, flags); },
      [](int fd, const char* f, int td, const char* t, int flags) { return ::linkat(fd, f, td, t, flags); },
      [](int dir, const char* name, int flags) { return ::unlinkat(dir, name, flags); },
      [](int dir, const char* name, int flags, mode_t mode) { return ::openat(dir, name, flags, mode); },
      [](int fd, struct stat* st) { return ::fstat(fd, st); },
      [](int dir, const char* name, struct stat* st, int flags) { return ::fstatat(dir, name, st, flags); },
      [](int fd) { return ::close(fd); },
      [](int fd, const char* f, int td, const char* t) { return ::renameat(fd, f, td, t); },
  };
  return calls;
}

int rename_no_replace(const RenameCalls& calls, int from_dir, const char* from, int to_dir, const char* to) {
  if (calls.renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (!no_noreplace_rename(errno)) return errno;
  // A second name first, then the first one dropped: linkat never replaces
  // either. A source that keeps its name takes the new one back.
  if (calls.linkat(from_dir, from, to_dir, to, 0) != 0) {
    if (!no_hard_links(errno)) return errno;
    return rename_over_placeholder(calls, from_dir, from, to_dir, to);
  }
  if (calls.unlinkat(from_dir, from, 0) == 0) return 0;
  const int err = errno;
  calls.unlinkat(to_dir, to, 0);
  return err;
}

}  // namespace vt
