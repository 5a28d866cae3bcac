#pragma once
// The decode workers' shared queue: pending photos with their position in the
// displayed list, the visible window, a stop flag, one mutex and one condition
// variable. The next photo is the one nearest to the window (inside it in
// ascending order, then outwards); picks are O(log n).
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vt {

class WorkQueue {
 public:
  // Replaces the pending set with (position, path) pairs (a repeated path keeps
  // its last position) and wakes every worker, also for an empty list.
  void refill(std::vector<std::pair<size_t, std::string>> items);
  // Adds (position, path) pairs to the pending set, keeping the others (the
  // grid queues again thumbnails whose texture it evicted); wakes every worker.
  void add(std::vector<std::pair<size_t, std::string>> items);
  // Stores the visible window [start, end); wakes the workers only when it
  // changed while photos are pending.
  void set_window(size_t start, size_t end);
  // Sets the stop flag under the lock and wakes every worker.
  void shutdown();
  bool stopped() const;

  // Worker side: blocks until a photo is pending (removing and returning the
  // best one) or the queue stops (none).
  std::optional<std::string> take_next();

  // Non-blocking pick, for inspection: none when nothing is pending.
  std::optional<std::string> try_take_next();

  size_t pending_count() const;
  std::pair<size_t, size_t> window() const;
  // How many times workers were woken (refill, shutdown, window change).
  uint64_t wake_count() const;

 private:
  std::optional<std::string> pick_locked();
  void insert_locked(std::vector<std::pair<size_t, std::string>>& items);
  void wake_all();

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::unordered_map<std::string, size_t> pending_;  // path -> position
  std::set<std::pair<size_t, std::string>> order_;   // (position, path)
  size_t window_start_ = 0;
  size_t window_end_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> wakes_{0};
};

}  // namespace vt
