/*
 * Records panics, uncaught exceptions and fatal signals in an append-only log and on standard
 * error. install_crash_log copies the path into a fixed buffer, loads the unwinder early and
 * registers the panic sink, the terminate handler and signal handlers that run on an alternate
 * stack. The signal path uses only preset buffers, raw write and backtrace_symbols_fd, while the
 * normal path builds the record as a string through crash_record; both start with the same header
 * format, and both also write the description to standard error.
 */
#include "platform/crash_log.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/app_data.h"
#include "util/panic.h"
#include "util/threads.h"

namespace vt {

namespace {

// Everything the signal handler touches is prepared at install time.
char g_path[4096];
// While false, open_log returns -1 and records reach standard error only.
bool g_installed = false;
constexpr uint64_t kUnixToFiletimeSeconds = 11644473600ULL;  // 1601-01-01 → 1970-01-01
// 64 KiB of alternate stack, so the handler can still run after a stack overflow raised SIGSEGV.
alignas(16) char g_alt_stack[1 << 16];

// Async-signal-safe helpers shared by the signal path and the normal path.
size_t format_u64(char* out, uint64_t v) {
  char tmp[24];
  size_t n = 0;
  do {
    // Digits come out least significant first and are then reversed, e.g. 305 is built as "503"
    // and copied as "305"; the do-while makes 0 give "0".
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (size_t i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}

uint64_t now_intervals() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return filetime_intervals(ts.tv_sec, ts.tv_nsec);
}

size_t format_header(char* out, uint64_t intervals) {
  static const char pre[] = "=== panic at SystemTime { intervals: ";
  static const char post[] = " } ===\n";
  size_t n = 0;
  std::memcpy(out, pre, sizeof pre - 1);
  n += sizeof pre - 1;
  // Example: intervals 1 gives "=== panic at SystemTime { intervals: 1 } ===\n"; even 20 digits
  // keep the header well under 96 bytes.
  n += format_u64(out + n, intervals);
  std::memcpy(out + n, post, sizeof post - 1);
  return n + sizeof post - 1;
}

void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    // There is no EINTR retry: any error or zero-byte write stops this item.
    if (n <= 0) return;  // a failed write is ignored; the next item is still tried
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void write_str(int fd, const char* s) { write_all(fd, s, std::strlen(s)); }

// mkdir -p of the log's folder; errors ignored.
void make_parent_dirs(const char* path) {
  char buf[sizeof g_path];
  const size_t len = std::strlen(path);
  // A path too long for the buffer is skipped, and no folder is made.
  if (len >= sizeof buf) return;
  std::memcpy(buf, path, len + 1);
  // Starting at 1 skips the root slash; "/a/b/c.log" makes "/a" then "/a/b", and mkdir simply
  // fails where a folder exists.
  for (size_t i = 1; i < len; ++i) {
    if (buf[i] != '/') continue;
    buf[i] = '\0';
    ::mkdir(buf, 0755);
    buf[i] = '/';
  }
}

int open_log() {
  if (!g_installed) return -1;
  make_parent_dirs(g_path);
  return ::open(g_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

void on_fatal_signal(int sig) {
  const int saved_errno = errno;
  char header[96];
  const size_t hn = format_header(header, now_intervals());
  static const char desc[] = "panicked at <signal>:0:0:\n";
  void* frames[64];
  const int depth = backtrace(frames, 64);
  const int fd = open_log();
  if (fd >= 0) {
    write_all(fd, header, hn);
    write_str(fd, desc);
    write_str(fd, signal_name(sig));
    write_str(fd, "\n");
    // backtrace_symbols_fd writes straight to the descriptor without allocating, unlike
    // backtrace_symbols.
    if (depth > 0)
      backtrace_symbols_fd(frames, depth, fd);  // one line each, LF-terminated
    else
      write_str(fd, "<no backtrace>\n");
    ::close(fd);
  }
  // Standard error gets the description and signal name only, never the backtrace.
  write_str(2, desc);
  write_str(2, signal_name(sig));
  write_str(2, "\n");
  errno = saved_errno;
  // The handler was reset (SA_RESETHAND): the re-raised signal ends the
  // process once this handler returns, as it would have without us.
  raise(sig);
}

std::string current_backtrace() {
  void* frames[64];
  const int depth = backtrace(frames, 64);
  std::string out;
  // backtrace_symbols returns a single block holding every line, released with one free.
  if (char** names = depth > 0 ? backtrace_symbols(frames, depth) : nullptr) {
    for (int i = 0; i < depth; ++i) {
      out += names[i];
      out += '\n';
    }
    std::free(names);
  }
  return out.empty() ? std::string("<no backtrace>\n") : out;
}

void on_terminate() {
  std::string message = "terminate called without an active exception";
  bool logged = false;
  // Inside the terminate handler this is the exception that led to terminate, or null when
  // terminate was called directly.
  if (std::exception_ptr ep = std::current_exception()) {
    try {
      std::rethrow_exception(ep);
    } catch (const PanicError&) {
      logged = true;  // recorded where it was raised
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
      message = "unknown exception";
    }
  }
  if (!logged) append_crash_record("<uncaught exception>:0:0", message);
  // One record per panic: the abort below must not log again.
  signal(SIGABRT, SIG_DFL);
  std::abort();
}

void sink(const char* location, const std::string& message) {
  if (reporting_a_caught_panic()) return;  // logged where it was raised
  append_crash_record(location, message);
}

}  // namespace

uint64_t filetime_intervals(int64_t unix_seconds, int64_t nanoseconds) {
  // Example: Unix time 0 gives 11644473600 × 10,000,000 = 116444736000000000; moments before 1601
  // clamp to 0.
  const int64_t s = unix_seconds + static_cast<int64_t>(kUnixToFiletimeSeconds);
  if (s < 0) return 0;
  // Nanoseconds are truncated to whole 100-ns intervals, e.g. 250 ns counts as 2.
  return static_cast<uint64_t>(s) * 10000000ULL + static_cast<uint64_t>(nanoseconds / 100);
}

std::string crash_header(uint64_t intervals) {
  char buf[96];
  return std::string(buf, format_header(buf, intervals));
}

std::string crash_description(std::string_view location, std::string_view message) {
  std::string d = "panicked at ";
  d += location;
  // With an empty message the description is just "panicked at f.cpp:3:1", with no colon or line
  // break.
  if (!message.empty()) {
    d += ":\n";
    d += message;
  }
  return d;
}

std::string crash_record(uint64_t intervals, std::string_view location, std::string_view message,
                         std::string_view backtrace) {
  std::string r = crash_header(intervals);
  r += crash_description(location, message);
  r += '\n';
  while (!backtrace.empty() && backtrace.back() == '\n') backtrace.remove_suffix(1);
  r += backtrace;
  r += '\n';
  return r;
}

std::string crash_log_path() { return vantelle_data_dir() + "/crash.log"; }

void append_crash_record(const char* location, const std::string& message) {
  try {
    // A null location is recorded as "<unknown>"; the record goes to the file first, then the
    // description to standard error.
    const std::string record =
        crash_record(now_intervals(), location ? location : "<unknown>", message, current_backtrace());
    const int fd = open_log();
    if (fd >= 0) {
      write_all(fd, record.data(), record.size());
      ::close(fd);
    }
    const std::string desc = crash_description(location ? location : "<unknown>", message) + "\n";
    write_all(2, desc.data(), desc.size());
  } catch (...) {
    // The hook never raises anything itself.
  }
}

void install_crash_log(const std::string& path) {
  // A path that does not fit installs nothing at all: g_installed stays false and no sink or
  // handler is registered.
  if (path.size() >= sizeof g_path) return;
  std::memcpy(g_path, path.c_str(), path.size() + 1);
  g_installed = true;
  {
    void* warm[4];
    backtrace(warm, 4);  // loads the unwinder now, not inside a signal handler
  }
  set_panic_sink(&sink);
  std::set_terminate(&on_terminate);

  stack_t ss{};
  ss.ss_sp = g_alt_stack;
  ss.ss_size = sizeof g_alt_stack;
  // The alternate stack is set for the calling thread.
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = &on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  // SA_ONSTACK runs the handler on g_alt_stack, so it works even when the faulting thread's own
  // stack is exhausted.
  sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
  // SIGABRT is caught as well, which is why on_terminate restores its default before aborting.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
}

}  // namespace vt
