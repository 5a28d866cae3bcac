#pragma once
// The decode workers' shared queue: pending photos with their position in the
// displayed list, the visible window, a stop flag, one mutex and one condition
// variable. The next photo is the one nearest to the window (inside it in
// ascending order, then outwards); picks are O(log n). A photo set aside is
// pending too, but no worker takes it until it is given back.
//
// Back-pressure: a photo taken by a worker counts as one result out until the
// thumbnail it became is released (or it failed); the bytes of its image count
// too. While either limit is reached the workers wait, so a window that draws
// a few dozen thumbnails a frame never has thousands decoded ahead of it, and a
// worker that resumes picks by the window as it is then.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vt {

// Default limits; 24 MiB is some sixty 384 x 256 thumbnails, two frames of
// intake.
inline constexpr size_t kMaxResultsOut = 256;
inline constexpr size_t kMaxResultBytesOut = size_t(24) << 20;

struct ResultLimits {
  size_t count = kMaxResultsOut;
  size_t bytes = kMaxResultBytesOut;
};

class WorkQueue {
 public:
  explicit WorkQueue(ResultLimits limits = {}) : limits_(limits) {}

  // Replaces the pending set with (position, path) pairs (a repeated path keeps
  // its last position) and wakes every worker, also for an empty list.
  void refill(std::vector<std::pair<size_t, std::string>> items);
  // Adds (position, path) pairs to the pending set, keeping the others (the
  // grid queues again thumbnails whose texture it evicted); wakes every worker.
  void add(std::vector<std::pair<size_t, std::string>> items);
  // Stores the visible window [start, end); wakes the workers only when it
  // changed while photos are pending.
  void set_window(size_t start, size_t end);
  // At most `limit` photos decode at once (no limit until set): a worker
  // over it waits before taking its next photo. Wakes the workers when the
  // limit rises.
  void set_decode_limit(size_t limit);
  // A photo whose thumbnail its preview's decode will make (a JPEG's grid
  // thumbnail and loupe image come from one decode) waits aside, not taken
  // by any worker, until given back. True when the photo is aside now: it
  // was pending, or aside already.
  bool set_aside(const std::string& path);
  // Back among the pending photos, at its position, if it was aside; wakes
  // the workers then. With its thumbnail cached, a worker may take it over
  // the decode limit: reading the cache costs next to nothing.
  void give_back(const std::string& path, bool thumbnail_cached = false);
  // Sets the stop flag under the lock and wakes every worker.
  void shutdown();
  bool stopped() const;

  // Worker side: blocks until a photo is pending and the results out are
  // under the limits (removing and returning the best one, which counts as a
  // result out) or the queue stops (none).
  std::optional<std::string> take_next();
  // Worker side: the taken photo's decode is over, its result about to be sent.
  void decode_finished();
  // Worker side: the image of a taken photo holds `bytes` until released.
  void result_bytes(size_t bytes);
  // A result out is gone (its image released, or it carried none): gives back
  // its slot and bytes and wakes the workers waiting for room.
  void result_done(size_t bytes);

  // Photos waiting for a worker, those aside not counted.
  size_t pending_count() const;
  size_t aside_count() const;
  // Photos taken by workers whose decode is not over yet.
  size_t decoding_count() const;
  std::pair<size_t, size_t> window() const;
  size_t decode_limit() const;
  // How many times workers were woken (refill, shutdown, window change).
  uint64_t wake_count() const;
  // Results taken by workers and not yet released, and their image bytes.
  size_t results_out() const;
  size_t result_bytes_out() const;

 private:
  // Tests and benchmarks look at the pick order through it (tests/support/queue_picks.h).
  friend struct WorkQueueProbe;

  using Order = std::set<std::pair<size_t, std::string>>;
  std::optional<Order::iterator> best_locked() const;
  std::optional<std::string> pick_locked();
  bool may_take_locked() const;
  void insert_locked(std::vector<std::pair<size_t, std::string>>& items);
  void wake_all();
  bool room_locked() const { return out_ < limits_.count && out_bytes_ < limits_.bytes; }

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::unordered_map<std::string, size_t> pending_;  // path -> position
  Order order_;                                      // (position, path)
  std::unordered_map<std::string, size_t> aside_;    // path -> position
  std::unordered_set<std::string> returned_;         // given back, not taken yet
  size_t window_start_ = 0;
  size_t window_end_ = 0;
  const ResultLimits limits_;
  size_t out_ = 0, out_bytes_ = 0, decoding_ = 0;
  size_t decode_limit_ = SIZE_MAX;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> wakes_{0};
};

}  // namespace vt
