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

// The hand-off from the thread that queues a job to the one that runs it, for
// ThreadSanitizer (the arena's own is inside oneTBB, out of its sight). Each
// copy releases on its own address, so the last one, made into oneTBB's task,
// is ordered before the job starts there; the tag is per job and the worker
// finds it without reading what the queuing thread wrote. No-ops elsewhere.
struct HandOff {
  HandOff() = default;
  HandOff(const HandOff&) { tsan_release(this); }
  HandOff& operator=(const HandOff&) = delete;
  void take() const { tsan_acquire(this); }
};

struct QueuedJob {
  std::function<void()> job;
  const char* what;
  HandOff hand_off;  // last: copied after the fields it hands over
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
  global_arena().enqueue(QueuedJob{std::move(job), what, {}});
}

}  // namespace vt
