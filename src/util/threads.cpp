#include "util/threads.h"

#include <oneapi/tbb/task_arena.h>

#include <atomic>
#include <exception>
#include <thread>

#include "util/parallel.h"

namespace vt {

namespace {
std::atomic<PanicSink> g_sink{nullptr};

tbb::task_arena& global_arena() {
  // Leaked on purpose: detached jobs may still run while the process ends.
  static auto* arena = new tbb::task_arena();
  return *arena;
}

// A job on the pool. ThreadSanitizer does not see oneTBB hand a job over to a
// worker, nor reuse a finished job's task memory for a new task (the ordering
// of both is inside its library). The hand-over, and a new job built where a
// finished one was, are stated here, on the job's own addresses, which a
// thread finds without reading what another wrote. Another kind of task built
// there (a loop's) gets its address from oneTBB and is written by oneTBB's
// code before any of ours sees it: the sanitizer script's filter sets that
// shape aside (scripts/tsan-filter.awk). The fields are no-ops outside
// ThreadSanitizer builds.
struct QueuedJob {
  // First: built before and destroyed after the other fields.
  struct Reuse {
    Reuse() { tsan_acquire(this); }
    Reuse(const Reuse&) : Reuse() {}
    Reuse& operator=(const Reuse&) = delete;
    ~Reuse() { tsan_release(this); }
  } reuse;
  std::function<void()> job;
  const char* what;
  // Last: each copy releases once the fields it hands over are copied, so the
  // one made into oneTBB's task is ordered before the job starts there.
  struct HandOff {
    HandOff() = default;
    HandOff(const HandOff&) { tsan_release(this); }
    HandOff& operator=(const HandOff&) = delete;
    void take() const { tsan_acquire(this); }
  } hand_off;

  void operator()() const {
    hand_off.take();
    run_guarded(job, what);
  }
};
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
  global_arena().enqueue(QueuedJob{{}, std::move(job), what, {}});
}

void start_pool() { global_arena().initialize(); }

}  // namespace vt
