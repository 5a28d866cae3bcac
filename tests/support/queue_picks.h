#pragma once
// The pick order of a WorkQueue, looked at without a worker.
#include <mutex>
#include <optional>
#include <string>

#include "imaging/work_queue.h"

namespace vt {

struct WorkQueueProbe {
  static std::optional<std::string> try_take_next(WorkQueue& q) {
    std::lock_guard lock(q.mutex_);
    if (q.stop_.load()) return std::nullopt;
    return q.pick_locked();
  }
};

namespace test {

// The photo a worker would take next, taken at once: none when nothing is
// pending or the queue has stopped. Neither the limits nor the results out
// count: the pick is not a result out.
inline std::optional<std::string> try_take_next(WorkQueue& q) { return WorkQueueProbe::try_take_next(q); }

}  // namespace test
}  // namespace vt
