/*
 * Decides when the next frame is drawn. Each busy reason asks for a repaint at once or after a
 * delay, and the soonest request wins. Sidecar saves are throttled to one per half second, and
 * save_wake schedules the frame at which a pending save becomes due.
 */
#include "app/repaint.h"

namespace vt {

namespace {
constexpr auto kThrottle = std::chrono::milliseconds(500);
}

RepaintPlan earliest(RepaintPlan a, RepaintPlan b) {
  using K = RepaintPlan::Kind;
  if (a.kind == K::AtOnce || b.kind == K::AtOnce) return RepaintPlan::at_once();
  // Idle asks for nothing, so the other plan stands; when both delays are timed, the shorter one
  // wins.
  if (a.kind == K::Idle) return b;
  if (b.kind == K::Idle) return a;
  return a.after_ms <= b.after_ms ? a : b;
}

RepaintPlan plan_repaint(const RepaintReasons& r) {
  RepaintPlan plan;
  if (r.previews_pending || r.thumbs_missing != 0 || r.bursts_dirty || r.develop_hi_busy ||
      r.model_pulling || r.ai_results)
    plan = earliest(plan, RepaintPlan::at_once());
  // AI jobs in flight poll every 30 ms, file jobs and source scans every 100 ms, and an open
  // ingest every 500 ms.
  if (r.ai_pending != 0) plan = earliest(plan, RepaintPlan::after(30));
  if (r.job_running || r.source_scanning) plan = earliest(plan, RepaintPlan::after(100));
  if (r.ingest_open) plan = earliest(plan, RepaintPlan::after(500));
  return plan;
}

bool save_due(bool sidecar_dirty, SteadyTime last_save, SteadyTime now) {
  if (!sidecar_dirty) return false;
  // A clock reading before the last save counts as no time passed, never as a negative time.
  const auto elapsed = now > last_save ? now - last_save : SteadyTime::duration::zero();
  return elapsed > kThrottle;
}

RepaintPlan save_wake(bool sidecar_dirty, SteadyTime last_save, SteadyTime now) {
  if (!sidecar_dirty) return RepaintPlan::idle();
  if (save_due(true, last_save, now)) return RepaintPlan::at_once();
  const auto elapsed = now > last_save ? now - last_save : SteadyTime::duration::zero();
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kThrottle - elapsed);
  // With 200 ms elapsed, left is 300 and the frame comes at 301 ms, when save_due's strict test
  // holds.
  return RepaintPlan::after(static_cast<int>(left.count()) + 1);  // strictly past the half second
}

}  // namespace vt
