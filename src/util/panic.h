#pragma once
// Unrecoverable internal errors. `panic` appends a crash-log record (through
// the sink of util/threads.h) and then throws `PanicError`, so a panic caught
// by a worker is logged too; the crash-log sink ignores a catch site that
// reports such a panic again.
#include <source_location>
#include <stdexcept>
#include <string>

namespace vt {

struct PanicError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "file:line:col" of a source location.
std::string location_text(const std::source_location& where);

[[noreturn]] void panic(const std::string& message,
                        std::source_location where = std::source_location::current());

// True inside a catch block handling a PanicError (and not while a new panic
// is being raised): a catch site that reports what it caught is then
// reporting a panic that is already in the crash log.
bool reporting_a_caught_panic();

}  // namespace vt

// A failed internal check is a panic at the check's location.
#define VT_CHECK(cond) ((cond) ? (void)0 : ::vt::panic("check failed: " #cond))
