#include "platform/held_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace vt {

namespace {

std::atomic<bool> g_refuse_locks{false};

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int lock_exclusive(int fd, int how) {
  if (g_refuse_locks.load(std::memory_order_relaxed)) return ENOLCK;
  while (::flock(fd, how) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

}  // namespace

int create_held_at(int dir_fd, const char* name, unsigned mode, int& fd) {
  // A sweep may lock the new file before its writer does and then remove it:
  // once the lock is the writer's, the file must still have a name, or it is
  // made again. A writer's file loses its name only that way: a sweep unlinks,
  // and no one but its writer renames it.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fd = ::openat(dir_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return errno;
    const int locked = lock_exclusive(fd, LOCK_EX);
    struct stat mine;
    if (locked != 0 || (::fstat(fd, &mine) == 0 && mine.st_nlink > 0)) return 0;
    ::close(fd);
    fd = -1;
  }
  return EEXIST;
}

int create_held(const std::string& path, unsigned mode, int& fd) {
  return create_held_at(AT_FDCWD, path.c_str(), mode, fd);
}

int remove_unheld_at(int dir_fd, const char* name) {
  struct stat named;
  if (::fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISREG(named.st_mode)) return EINVAL;
  const int fd = ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = lock_exclusive(fd, LOCK_EX | LOCK_NB);
  if (err != 0 && err != EWOULDBLOCK) err = ENOLCK;  // no lock to be had here: held, as far as anyone can tell
  // Held by us now: no writer can take the file back; it must still be the
  // one the name gave.
  struct stat opened, again;
  if (err == 0 && (::fstat(fd, &opened) != 0 || !same_file(opened, named) ||
                   ::fstatat(dir_fd, name, &again, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(again, named)))
    err = EAGAIN;
  if (err == 0 && ::unlinkat(dir_fd, name, 0) != 0) err = errno;
  ::close(fd);
  return err;
}

int remove_unheld(const std::string& path) { return remove_unheld_at(AT_FDCWD, path.c_str()); }

int remove_leftover_at(int dir_fd, const char* name) {
  struct stat named;
  if (::fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISREG(named.st_mode)) return EINVAL;
  return ::unlinkat(dir_fd, name, 0) == 0 ? 0 : errno;
}

bool process_runs(long pid) {
  if (pid <= 0 || pid == static_cast<long>(::getpid())) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

void refuse_locks_for_testing(bool refuse) { g_refuse_locks.store(refuse); }

}  // namespace vt
