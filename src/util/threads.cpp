#include "util/threads.h"

#include <oneapi/tbb/task_arena.h>

#include <atomic>
#include <exception>
#include <memory>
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
// ThreadSanitizer (the arena's own is inside oneTBB, out of its sight). It needs
// an address of its own per job, so that one job's start is not taken to follow
// the queuing of another; other builds carry nothing.
struct HandOff {
#ifdef VT_THREAD_SANITIZER
  std::shared_ptr<char> tag = std::make_shared<char>();
  void give() const { tsan_release(tag.get()); }
  void take() const { tsan_acquire(tag.get()); }
#else
  void give() const {}
  void take() const {}
#endif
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
  HandOff hand_off;
  hand_off.give();
  global_arena().enqueue([job = std::move(job), what, hand_off] {
    hand_off.take();
    run_guarded(job, what);
  });
}

}  // namespace vt
