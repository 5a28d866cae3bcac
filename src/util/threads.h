#pragma once
// Detached background threads and the shared data-parallel pool. Every body is
// wrapped so that an escaping exception never reaches std::terminate: it is
// logged to the crash log and the thread (or job) simply ends.
#include <functional>
#include <string>

namespace vt {

// Starts a detached thread; returns false when the thread cannot be created.
bool spawn_detached(std::function<void()> body, const char* what = "thread");

// Runs a short job on the global pool (fire and forget).
void pool_enqueue(std::function<void()> job, const char* what = "pool job");
// Sets the pool up ahead of its first job, which would otherwise pay for it
// (the GUI thread's, in the frame that takes a folder in).
void start_pool();

// Runs `body`, turning any exception into a crash-log record; returns false
// when the body threw.
bool run_guarded(const std::function<void()>& body, const char* what);

// Crash-log sink installed by the program entry; tests may leave it unset.
using PanicSink = void (*)(const char* location, const std::string& message);
void set_panic_sink(PanicSink sink);
void report_panic(const char* location, const std::string& message);

}  // namespace vt
