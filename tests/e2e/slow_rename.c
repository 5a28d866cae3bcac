// Test-only preload for the kill tests: every renameat2(2) of the program
// waits VT_SLOW_RENAME_MS milliseconds first, so that a kill lands inside a
// batch rename (test_kill_rename.sh), and each move done is appended to
// VT_RENAME_LOG. With VT_SLOW_RENAME_SUFFIX set, only the moves whose new name
// ends with it wait and are logged, rename(2) and renameat(2) ones included:
// the sidecar saves (test_kill_xmp.sh).
// Built by the test itself: cc -shared -fPIC -o slow_rename.so slow_rename.c -ldl
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

// Whether a move to `newpath` is one to slow down and log.
static int watched(const char* newpath, int without_suffix) {
  const char* suffix = getenv("VT_SLOW_RENAME_SUFFIX");
  if (!suffix) return without_suffix;
  const size_t n = strlen(newpath), k = strlen(suffix);
  return n >= k && strcmp(newpath + n - k, suffix) == 0;
}

static void wait_first(void) {
  const char* ms = getenv("VT_SLOW_RENAME_MS");
  if (ms) {
    const long n = atol(ms);
    const struct timespec t = {n / 1000, (n % 1000) * 1000000L};
    nanosleep(&t, NULL);
  }
}

static void log_move(const char* oldpath, const char* newpath) {
  const char* log = getenv("VT_RENAME_LOG");
  if (!log) return;
  char line[8192];
  const int len = snprintf(line, sizeof line, "%s -> %s\n", oldpath, newpath);
  const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    if (len > 0) (void)!write(fd, line, (size_t)len < sizeof line ? (size_t)len : sizeof line - 1);
    close(fd);
  }
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags) {
  static int (*real)(int, const char*, int, const char*, unsigned int);
  if (!real) real = (int (*)(int, const char*, int, const char*, unsigned int))dlsym(RTLD_NEXT, "renameat2");
  const int slow = watched(newpath, 1);
  if (slow) wait_first();
  const int r = real(olddirfd, oldpath, newdirfd, newpath, flags);
  if (r == 0 && slow) log_move(oldpath, newpath);
  return r;
}

int rename(const char* oldpath, const char* newpath) {
  static int (*real)(const char*, const char*);
  if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  const int slow = watched(newpath, 0);
  if (slow) wait_first();
  const int r = real(oldpath, newpath);
  if (r == 0 && slow) log_move(oldpath, newpath);
  return r;
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
  static int (*real)(int, const char*, int, const char*);
  if (!real) real = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
  const int slow = watched(newpath, 0);
  if (slow) wait_first();
  const int r = real(olddirfd, oldpath, newdirfd, newpath);
  if (r == 0 && slow) log_move(oldpath, newpath);
  return r;
}
