#pragma once
// When the next frame is due: the repaint rules and the save throttle, as
// pure functions of what the frame saw.
#include <chrono>
#include <cstddef>

namespace vt {

struct RepaintPlan {
  enum class Kind { Idle, AtOnce, After };
  Kind kind = Kind::Idle;
  int after_ms = 0;  // for After
  static RepaintPlan idle() { return {}; }
  static RepaintPlan at_once() { return {Kind::AtOnce, 0}; }
  static RepaintPlan after(int ms) { return {Kind::After, ms}; }
  bool operator==(const RepaintPlan&) const = default;
};

// The four independent tests of the frame.
struct RepaintReasons {
  bool previews_pending = false;  // a preview decode is in flight
  size_t thumbs_missing = 0;      // displayed photos without thumbnail nor error
  bool bursts_dirty = false;      // capture times await grouping
  bool develop_hi_busy = false;   // a full-size develop job runs
  size_t ai_pending = 0;          // AI jobs sent and not yet answered
  bool model_pulling = false;     // a model download runs
  bool ai_results = false;        // AI results were applied in this frame
  bool job_running = false;       // a file job runs
  bool source_scanning = false;   // an ingest source scan runs
  bool ingest_open = false;       // the "Ingest" window is open
};

// The earliest of the requests the tests make: at once; after 30 ms (AI);
// after 100 ms (file job or scan); after 500 ms ("Ingest" open); else idle.
RepaintPlan plan_repaint(const RepaintReasons& r);
// The earlier of two plans.
RepaintPlan earliest(RepaintPlan a, RepaintPlan b);

using SteadyTime = std::chrono::steady_clock::time_point;

// Throttled save: dirty and strictly more than 500 ms since the last save
// (a negative difference counts as 0).
bool save_due(bool sidecar_dirty, SteadyTime last_save, SteadyTime now);
// While an edit waits for the throttle, the loop wakes itself once the half
// second is over, so the edit is saved without further input.
RepaintPlan save_wake(bool sidecar_dirty, SteadyTime last_save, SteadyTime now);

}  // namespace vt
