// Test-only preload for test_kill_rename.sh: every renameat2(2) of the program
// waits VT_SLOW_RENAME_MS milliseconds first, so that a kill lands inside a
// batch rename, and each move done is appended to VT_RENAME_LOG.
// Built by the test itself: cc -shared -fPIC -o slow_rename.so slow_rename.c -ldl
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags) {
  static int (*real)(int, const char*, int, const char*, unsigned int);
  if (!real) real = (int (*)(int, const char*, int, const char*, unsigned int))dlsym(RTLD_NEXT, "renameat2");
  const char* ms = getenv("VT_SLOW_RENAME_MS");
  if (ms) {
    const long n = atol(ms);
    const struct timespec t = {n / 1000, (n % 1000) * 1000000L};
    nanosleep(&t, NULL);
  }
  const int r = real(olddirfd, oldpath, newdirfd, newpath, flags);
  const char* log = getenv("VT_RENAME_LOG");
  if (r == 0 && log) {
    char line[8192];
    const int len = snprintf(line, sizeof line, "%s -> %s\n", oldpath, newpath);
    const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (len > 0) (void)!write(fd, line, (size_t)len < sizeof line ? (size_t)len : sizeof line - 1);
      close(fd);
    }
  }
  return r;
}
