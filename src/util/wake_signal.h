#pragma once
// Tells a loop that sleeps until something happens that a result arrived for
// it, from any thread. Signals coalesce: the hook runs for the first signal
// after each `rearm`, which the loop calls just before it takes in what the
// signals announce. A result sent before a rearm is taken in after it; one
// sent after it runs the hook again, so no wake is lost in between.
#include <atomic>
#include <functional>
#include <utility>

namespace vt {

class WakeSignal {
 public:
  explicit WakeSignal(std::function<void()> hook) : hook_(std::move(hook)) {}

  // Any thread, after the result is where the loop will look for it.
  void signal() {
    // acq_rel: the loop's rearm that reads this value sees the result too.
    if (!pending_.exchange(true, std::memory_order_acq_rel) && hook_) hook_();
  }
  // The loop's thread, before it looks for results.
  void rearm() { pending_.exchange(false, std::memory_order_acq_rel); }

 private:
  const std::function<void()> hook_;
  std::atomic<bool> pending_{false};
};

}  // namespace vt
