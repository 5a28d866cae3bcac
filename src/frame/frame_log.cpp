/*
 * Writes one timing line per frame to the file that frame_log_init opens. frame_log_begin stores
 * the wall-clock and thread-CPU start times that frame_log_end subtracts, so the two calls must
 * bracket each frame on the same thread.
 */
#include "frame/frame_log.h"

#include <time.h>

#include <cstdio>

#include "state/app_state.h"

namespace vt {

namespace {

std::FILE* g_log = nullptr;
double g_opened = 0, g_wall0 = 0, g_cpu0 = 0;

double clock_ms(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  // Folds seconds and nanoseconds into milliseconds. Example: 2 s and 500000 ns give 2000.5.
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

}  // namespace

void frame_log_init(const char* path) {
  if (!path || !*path) return;
  // If fopen fails, g_log stays null and frame_log_begin and frame_log_end do nothing.
  g_log = std::fopen(path, "w");
  g_opened = clock_ms(CLOCK_MONOTONIC);
}

void frame_log_begin() {
  if (!g_log) return;
  g_wall0 = clock_ms(CLOCK_MONOTONIC);
  g_cpu0 = clock_ms(CLOCK_THREAD_CPUTIME_ID);
}

void frame_log_end(const AppState& app) {
  if (!g_log) return;
  const double wall = clock_ms(CLOCK_MONOTONIC) - g_wall0;
  const double cpu = clock_ms(CLOCK_THREAD_CPUTIME_ID) - g_cpu0;
  std::fprintf(g_log, "%.1f %.2f %.2f %zu %zu %zu %zu\n", g_wall0 - g_opened, wall, cpu, app.visible.size(),
               app.thumbs_missing, app.pending_previews.size(), app.thumb_textures.size());
  std::fflush(g_log);  // the benchmark reads it while the program runs
}

}  // namespace vt
