#pragma once
// The crash log: one record appended per panic (internal check, uncaught
// exception, fatal signal), on whichever thread it happens. Records are
//   "=== panic at SystemTime { intervals: N } ===" LF
//   "panicked at FILE:LINE:COL" [":" LF MESSAGE] LF
//   backtrace lines, the last one ending in LF
// with N the count of 100-ns intervals since 1601-01-01 00:00:00 UTC.
#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

// 100-ns intervals since 1601-01-01 UTC of a wall-clock reading since 1970.
uint64_t filetime_intervals(int64_t unix_seconds, int64_t nanoseconds);
std::string crash_header(uint64_t intervals);
std::string crash_description(std::string_view location, std::string_view message);
// The whole record; `backtrace` is its lines, with or without a final LF.
std::string crash_record(uint64_t intervals, std::string_view location, std::string_view message,
                         std::string_view backtrace);

// "<app data>/vantelle/crash.log" (under the working directory without one).
std::string crash_log_path();

// Installs the panic sink of util/threads.h, the terminate handler and the
// fatal-signal handlers (SEGV, BUS, FPE, ILL, ABRT) writing to `path`.
// Call on the main thread before any other thread exists.
void install_crash_log(const std::string& path);

// Appends one record for a panic at `location` (and writes the description
// to standard error); never throws.
void append_crash_record(const char* location, const std::string& message);

}  // namespace vt
