// Test-only preload for test_save_retry.sh where no tmpfs can be mounted (not
// root): while the file VT_FULL_FLAG exists, every write(2) to a file the
// program opened under VT_FULL_DIR fails as on a full disk.
// Built by the test itself: cc -shared -fPIC -o full_disk.so full_disk.c -ldl
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum { kMaxFd = 65536 };
static unsigned char watched[kMaxFd];

static void note(int fd, const char* path) {
  const char* dir = getenv("VT_FULL_DIR");
  if (fd < 0 || fd >= kMaxFd) return;
  watched[fd] = dir && path && strncmp(path, dir, strlen(dir)) == 0;
}

int openat(int dirfd, const char* path, int flags, ...) {
  static int (*real)(int, const char*, int, ...);
  if (!real) real = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, mode_t);
    va_end(ap);
  }
  const int fd = real(dirfd, path, flags, mode);
  note(fd, path);
  return fd;
}

int open(const char* path, int flags, ...) {
  static int (*real)(const char*, int, ...);
  if (!real) real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, mode_t);
    va_end(ap);
  }
  const int fd = real(path, flags, mode);
  note(fd, path);
  return fd;
}

ssize_t write(int fd, const void* buf, size_t n) {
  static ssize_t (*real)(int, const void*, size_t);
  if (!real) real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  const char* flag = getenv("VT_FULL_FLAG");
  if (fd >= 0 && fd < kMaxFd && watched[fd] && flag && access(flag, F_OK) == 0) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, buf, n);
}

int close(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "close");
  if (fd >= 0 && fd < kMaxFd) watched[fd] = 0;
  return real(fd);
}
