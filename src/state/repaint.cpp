/*
 * Decides when the main loop draws next. plan_repaint folds the frame's reasons through earliest,
 * where AtOnce beats any After and Idle yields to any other plan. wake_past turns an interval
 * since a time into a plan, which regroup_wake uses for burst grouping. wait_for_result_frame
 * loops on the ResultFrameWait callbacks, asking again after each wake whether results still
 * stream.
 */
#include "state/repaint.h"

#include <algorithm>

namespace vt {

namespace {

// A clock reading before `since` gives zero, not a negative duration.
SteadyTime::duration elapsed_since(SteadyTime since, SteadyTime now) {
  return now > since ? now - since : SteadyTime::duration::zero();
}

}  // namespace

RepaintPlan wake_past(SteadyTime since, SteadyTime now, SteadyTime::duration interval) {
  const auto elapsed = elapsed_since(since, now);
  if (elapsed > interval) return RepaintPlan::at_once();
  // The cast truncates, hence the +1: 499.6 ms left gives 499 + 1 = 500 ms, so the wake lands past
  // the interval rather than just before it.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(interval - elapsed);
  return RepaintPlan::after(static_cast<int>(left.count()) + 1);
}

RepaintPlan earliest(RepaintPlan a, RepaintPlan b) {
  using K = RepaintPlan::Kind;
  if (a.kind == K::AtOnce || b.kind == K::AtOnce) return RepaintPlan::at_once();
  if (a.kind == K::Idle) return b;
  if (b.kind == K::Idle) return a;
  // On equal delays `a` is kept.
  return a.after_ms <= b.after_ms ? a : b;
}

RepaintPlan plan_repaint(const RepaintReasons& r) {
  RepaintPlan plan;
  if (r.thumbs_queued || r.thumbs_held || r.previews_held || r.slider_dragging || r.ai_results)
    plan = earliest(plan, RepaintPlan::at_once());
  if (r.ai_pending != 0 || r.ai_answers_waiting) plan = earliest(plan, RepaintPlan::after(30));
  if (r.job_running || r.source_scanning) plan = earliest(plan, RepaintPlan::after(100));
  if (r.ingest_open) plan = earliest(plan, RepaintPlan::after(500));
  return plan;
}

SteadyTime result_frame_start(SteadyTime last_frame, bool results_streaming) {
  return results_streaming ? last_frame + kResultFramePace : last_frame;
}

void wait_for_result_frame(SteadyTime last_frame, std::optional<SteadyTime> deadline, const ResultFrameWait& w) {
  while (!w.interrupted()) {
    SteadyTime start = result_frame_start(last_frame, w.streaming());
    if (deadline) start = std::min(start, *deadline);
    if (w.now() >= start) return;
    w.wait_until(start);
  }
}

RepaintPlan regroup_wake(bool bursts_dirty, SteadyTime last_grouping, SteadyTime now) {
  return bursts_dirty ? wake_past(last_grouping, now, kRegroupInterval) : RepaintPlan::idle();
}

}  // namespace vt
