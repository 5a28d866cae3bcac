#include "util/threads.h"

#include <oneapi/tbb/task_arena.h>

#include <atomic>
#include <exception>
#include <thread>

namespace vt {

namespace {
std::atomic<PanicSink> g_sink{nullptr};

tbb::task_arena& global_arena() {
  // Leaked on purpose: detached jobs may still run while the process ends.
  static auto* arena = new tbb::task_arena();
  return *arena;
}
}  // namespace

void set_panic_sink(PanicSink sink) { g_sink.store(sink); }

void report_panic(const char* location, const std::string& message) {
  if (auto sink = g_sink.load()) sink(location, message);
}

bool run_guarded(const std::function<void()>& body, const char* what) {
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    report_panic(what, e.what());
  } catch (...) {
    report_panic(what, "unknown exception");
  }
  return false;
}

bool spawn_detached(std::function<void()> body, const char* what) {
  try {
    std::thread([body = std::move(body), what] { run_guarded(body, what); }).detach();
    return true;
  } catch (...) {
    return false;
  }
}

void pool_enqueue(std::function<void()> job, const char* what) {
  global_arena().enqueue([job = std::move(job), what] { run_guarded(job, what); });
}

}  // namespace vt
