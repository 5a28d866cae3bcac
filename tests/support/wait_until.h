#pragma once
// Waiting for what a worker thread does: by its effect, never by its timing.
// The deadline is far beyond any load a machine sees and is reached only by a
// fault, which the caller then reports.
#include <chrono>
#include <functional>
#include <thread>

namespace vt::test {

inline constexpr std::chrono::seconds kWorkerDeadline{60};

// Calls `done` until it holds; false once the deadline has passed.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds deadline = kWorkerDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace vt::test
