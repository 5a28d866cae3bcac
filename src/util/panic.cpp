/*
 * Logs a panic before throwing it, and lets a catch site tell whether the exception it handles is
 * such a panic.
 */
#include "util/panic.h"

#include <exception>

#include "util/threads.h"

namespace vt {

std::string location_text(const std::source_location& where) {
  return std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" +
         std::to_string(where.column());
}

namespace {
thread_local bool t_raising = false;
}

void panic(const std::string& message, std::source_location where) {
  // Set while the sink runs, so a sink called inside a catch of an earlier PanicError still logs
  // this new panic.
  t_raising = true;
  report_panic(location_text(where).c_str(), message);
  t_raising = false;
  throw PanicError(message);
}

bool reporting_a_caught_panic() {
  if (t_raising) return false;
  std::exception_ptr ep = std::current_exception();
  if (!ep) return false;
  try {
    std::rethrow_exception(ep);
  } catch (const PanicError&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace vt
