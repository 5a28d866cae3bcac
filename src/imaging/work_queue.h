#pragma once
// The decode workers' shared queue: pending photos with their position in the
// displayed list, the visible window, a stop flag, one mutex and one condition variable.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace vt {

class WorkQueue {
 public:
  // Replaces the pending set with (position, path) pairs.
  void refill(std::vector<std::pair<size_t, std::string>> items);
  void set_window(size_t start, size_t end);
  void shutdown();
  bool stopped() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
};

}  // namespace vt
