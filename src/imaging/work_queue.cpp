/*
 * Keeps pending photos in two views under one mutex: pending_ maps each path to its position, and
 * order_ sorts (position, path) pairs so that best_locked finds the photo nearest the window with
 * a few set lookups. refill, add, set_window, set_decode_limit and give_back change this state and
 * then wake the waiting workers. Each worker loops in take_next until the queue stops, or until
 * pending work, room for results and the decode limit all allow a pick. decode_finished,
 * result_bytes and result_done then move the counters that take_next checks. Photos set aside live
 * only in aside_, and returned_ marks given-back photos that may pass the decode limit.
 */
#include "imaging/work_queue.h"

#include <algorithm>

namespace vt {

void WorkQueue::wake_all() {
  // The counter is relaxed because it only feeds wake_count and orders nothing; callers release
  // the lock before calling this.
  wakes_.fetch_add(1, std::memory_order_relaxed);
  cv_.notify_all();
}

void WorkQueue::insert_locked(std::vector<std::pair<size_t, std::string>>& items) {
  for (auto& [pos, path] : items) {
    // An aside photo gets only its position updated, so add or refill cannot hand it to a worker.
    if (auto aside = aside_.find(path); aside != aside_.end()) {
      aside->second = pos;  // stays aside, at its new position
      continue;
    }
    auto [it, fresh] = pending_.try_emplace(path, pos);
    // A path already pending must leave order_ at its old position first; otherwise order_ would
    // hold it twice and could yield a stale pick.
    if (!fresh) {
      order_.erase({it->second, path});
      it->second = pos;
    }
    // Lists come in display order: the end is where each goes, found without a search.
    order_.emplace_hint(order_.end(), pos, std::move(path));
  }
}

void WorkQueue::refill(std::vector<std::pair<size_t, std::string>> items) {
  {
    std::lock_guard lock(mutex_);
    pending_.clear();
    order_.clear();
    // returned_ is cleared too, so no earlier given-back photo keeps its pass over the decode
    // limit.
    returned_.clear();
    // A new list: a photo aside stays so only if the list still holds it.
    std::unordered_map<std::string, size_t> aside = std::move(aside_);
    aside_.clear();
    // A path still listed stays aside at its new position, and insert_locked below then keeps it
    // out of pending_.
    for (const auto& [pos, path] : items)
      if (aside.count(path)) aside_.emplace(path, pos);
    insert_locked(items);
  }
  // Wakes even when nothing is pending; the workers recheck their conditions and wait again.
  wake_all();
}

void WorkQueue::add(std::vector<std::pair<size_t, std::string>> items) {
  if (items.empty()) return;
  {
    std::lock_guard lock(mutex_);
    insert_locked(items);
  }
  wake_all();
}

void WorkQueue::set_window(size_t start, size_t end) {
  bool had_work;
  {
    std::lock_guard lock(mutex_);
    // An unchanged window returns before any wake, so setting the same view every frame costs no
    // wake-ups.
    if (start == window_start_ && end == window_end_) return;
    window_start_ = start;
    window_end_ = end;
    had_work = !pending_.empty();
  }
  if (had_work) wake_all();
}

void WorkQueue::set_decode_limit(size_t limit) {
  bool rose;
  {
    std::lock_guard lock(mutex_);
    // Only a rise can let a waiting worker through; a lower limit just holds back later takes.
    rose = limit > decode_limit_;
    decode_limit_ = limit;
  }
  if (rose) wake_all();
}

bool WorkQueue::set_aside(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Being aside already counts as success, so a second call changes nothing.
  if (aside_.count(path)) return true;
  const auto it = pending_.find(path);
  if (it == pending_.end()) return false;
  // The order_ entry is found through pending_'s position, which insert_locked keeps equal to it.
  order_.erase({it->second, path});
  aside_.emplace(path, it->second);
  returned_.erase(path);
  pending_.erase(it);
  return true;
}

void WorkQueue::give_back(const std::string& path, bool thumbnail_cached) {
  {
    std::lock_guard lock(mutex_);
    const auto it = aside_.find(path);
    if (it == aside_.end()) return;
    // This is the position kept while aside, updated by any refill or add made in the meantime.
    std::vector<std::pair<size_t, std::string>> back{{it->second, path}};
    aside_.erase(it);
    insert_locked(back);
    if (thumbnail_cached) returned_.insert(path);
  }
  wake_all();
}

void WorkQueue::shutdown() {
  {
    std::lock_guard lock(mutex_);
    // The flag is stored under the lock, so a worker between its stop check and cv_.wait cannot
    // miss the notify.
    stop_.store(true);
  }
  wake_all();
}

bool WorkQueue::stopped() const { return stop_.load(); }

// The best photo is the one with the highest score: 1e9 - p inside [s, e),
// p - s before it, e - p at or after its end. Within each region the score is
// monotonic in p, so only three neighbours in position order can win.
std::optional<WorkQueue::Order::iterator> WorkQueue::best_locked() const {
  // Example: window [10, 20) with photos at 5, 12 and 25 scores 1e9 - 12, -5 and -5, so 12 wins.
  // Without 12, photos 5 and 25 tie, and 5 is kept because it is considered first and only a
  // strictly higher score replaces it.
  if (order_.empty()) return std::nullopt;
  const size_t s = window_start_, e = window_end_;
  using It = std::set<std::pair<size_t, std::string>>::iterator;
  std::optional<It> best;
  int64_t best_score = 0;
  const auto consider = [&](It it, int64_t score) {
    if (!best || score > best_score) {
      best = it;
      best_score = score;
    }
  };
  // A default-constructed string sorts before any other path at the same position, so this finds
  // the first pair at position p or later.
  const auto at_or_after = [&](size_t p) { return order_.lower_bound({p, std::string()}); };
  // An empty or inverted window has no inside candidate.
  if (s < e) {
    auto it = at_or_after(s);
    if (it != order_.end() && it->first < e) consider(it, 1'000'000'000 - int64_t(it->first));
  }
  if (auto it = at_or_after(s); it != order_.begin()) {
    --it;  // the largest position before the window
    consider(it, int64_t(it->first) - int64_t(s));
  }
  // max(s, e) keeps the after-window search from starting before s when e < s.
  if (auto it = at_or_after(std::max(s, e)); it != order_.end()) consider(it, int64_t(e) - int64_t(it->first));
  return best;
}

std::optional<std::string> WorkQueue::pick_locked() {
  const std::optional<Order::iterator> best = best_locked();
  if (!best) return std::nullopt;
  std::string path = (*best)->second;
  order_.erase(*best);
  pending_.erase(path);
  returned_.erase(path);
  return path;
}

bool WorkQueue::may_take_locked() const {
  // Under the decode limit any pick may go ahead; at or over it, only one whose best photo was
  // given back with a cached thumbnail.
  if (decoding_ < decode_limit_) return true;
  if (returned_.empty()) return false;
  const std::optional<Order::iterator> best = best_locked();
  return best && returned_.count((*best)->second);
}

std::optional<std::string> WorkQueue::take_next() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The stop flag is checked on every pass, so shutdown releases a waiting worker at its next
    // wake.
    if (stop_.load()) return std::nullopt;
    if (!pending_.empty() && room_locked() && may_take_locked()) {
      ++out_;
      ++decoding_;
      return pick_locked();
    }
    cv_.wait(lock);
  }
}

void WorkQueue::decode_finished() {
  std::lock_guard lock(mutex_);
  // Clamped at zero, so an unmatched call cannot wrap the count.
  decoding_ -= std::min(decoding_, size_t(1));
}

void WorkQueue::result_bytes(size_t bytes) {
  std::lock_guard lock(mutex_);
  out_bytes_ += bytes;
}

void WorkQueue::result_done(size_t bytes) {
  bool wake;
  {
    std::lock_guard lock(mutex_);
    // Workers wait only while the results out are full, so the notify is sent only when this
    // release turns full into room and photos are pending.
    const bool was_full = !room_locked();
    out_ -= std::min(out_, size_t(1));
    out_bytes_ -= std::min(out_bytes_, bytes);
    wake = was_full && room_locked() && !pending_.empty();
  }
  // Notifies directly, without wake_all, so these wakes are not counted in wakes_.
  if (wake) cv_.notify_all();
}

size_t WorkQueue::pending_count() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

size_t WorkQueue::aside_count() const {
  std::lock_guard lock(mutex_);
  return aside_.size();
}

size_t WorkQueue::decoding_count() const {
  std::lock_guard lock(mutex_);
  return decoding_;
}

size_t WorkQueue::decode_limit() const {
  std::lock_guard lock(mutex_);
  return decode_limit_;
}

std::pair<size_t, size_t> WorkQueue::window() const {
  std::lock_guard lock(mutex_);
  return {window_start_, window_end_};
}

uint64_t WorkQueue::wake_count() const { return wakes_.load(); }

size_t WorkQueue::results_out() const {
  std::lock_guard lock(mutex_);
  return out_;
}

size_t WorkQueue::result_bytes_out() const {
  std::lock_guard lock(mutex_);
  return out_bytes_;
}

}  // namespace vt
