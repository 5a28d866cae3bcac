/*
 * Tests when the event loop next repaints. plan_repaint maps a set of RepaintReasons to a
 * RepaintPlan that is idle, at once, or after some milliseconds, and earliest picks the sooner of
 * two plans. regroup_wake paces the loop to a 500 ms regrouping interval, and result_frame_start
 * paces frames that only show results. wait_for_result_frame is driven through callbacks on a
 * scripted clock, so each case sets exactly when the wait returns.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "state/repaint.h"

using namespace vt;
using namespace std::chrono_literals;

namespace {

// One row of the reasons-to-plan table: a label, the reasons that are set, and the plan they
// should produce.
struct PlanCase {
  const char* name;
  RepaintReasons reasons;
  RepaintPlan expected;
};

// Applies one setter to a default RepaintReasons, so each case sets only the fields it names.
// Capture-less lambdas convert to this function pointer.
RepaintReasons with(void (*set)(RepaintReasons&)) {
  RepaintReasons r;
  set(r);
  return r;
}

}  // namespace

// Alone, thumbnails, previews, slider drags and applied AI results repaint at once; AI work waits
// 30 ms, jobs and scans 100 ms, the ingest window 500 ms. Mixed reasons take the soonest: a job
// with the ingest window gives 100, AI with a job gives 30.
TEST(RepaintPlan, EachTestAndTheEarliestRequestWins) {
  const PlanCase cases[] = {
      {"nothing going on", {}, RepaintPlan::idle()},
      {"thumbnails left in their channel", with([](RepaintReasons& r) { r.thumbs_queued = true; }),
       RepaintPlan::at_once()},
      {"thumbnails held for upload time", with([](RepaintReasons& r) { r.thumbs_held = true; }),
       RepaintPlan::at_once()},
      {"previews waiting for an object", with([](RepaintReasons& r) { r.previews_held = true; }),
       RepaintPlan::at_once()},
      {"slider dragged", with([](RepaintReasons& r) { r.slider_dragging = true; }), RepaintPlan::at_once()},
      {"AI jobs pending", with([](RepaintReasons& r) { r.ai_pending = 2; }), RepaintPlan::after(30)},
      {"AI answers sent after the frame took them in",
       with([](RepaintReasons& r) { r.ai_answers_waiting = true; }), RepaintPlan::after(30)},
      {"AI results applied", with([](RepaintReasons& r) { r.ai_results = true; }), RepaintPlan::at_once()},
      {"file job", with([](RepaintReasons& r) { r.job_running = true; }), RepaintPlan::after(100)},
      {"source scan", with([](RepaintReasons& r) { r.source_scanning = true; }), RepaintPlan::after(100)},
      {"ingest window", with([](RepaintReasons& r) { r.ingest_open = true; }), RepaintPlan::after(500)},
      {"job and ingest window",
       with([](RepaintReasons& r) { r.job_running = r.ingest_open = true; }), RepaintPlan::after(100)},
      {"AI and job", with([](RepaintReasons& r) { r.ai_pending = 1, r.job_running = true; }),
       RepaintPlan::after(30)},
      {"thumbnails and everything else",
       with([](RepaintReasons& r) {
         r.thumbs_queued = true, r.ai_pending = 1, r.job_running = true, r.ingest_open = true;
       }),
       RepaintPlan::at_once()},
  };
  for (const PlanCase& c : cases) {
    // kind and after_ms are checked one by one so a failure names the field and the case.
    const RepaintPlan got = plan_repaint(c.reasons);
    EXPECT_EQ(got.kind, c.expected.kind) << c.name;
    EXPECT_EQ(got.after_ms, c.expected.after_ms) << c.name;
  }
}

// Checks every ordered pair of four plans. Idle gives way to a timed plan, and of two timed plans
// the shorter one wins.
TEST(RepaintPlan, EarliestIsSymmetric) {
  const RepaintPlan plans[] = {RepaintPlan::idle(), RepaintPlan::at_once(), RepaintPlan::after(30),
                               RepaintPlan::after(500)};
  for (const RepaintPlan& a : plans)
    for (const RepaintPlan& b : plans) EXPECT_EQ(earliest(a, b), earliest(b, a));
  EXPECT_EQ(earliest(RepaintPlan::idle(), RepaintPlan::after(500)), RepaintPlan::after(500));
  EXPECT_EQ(earliest(RepaintPlan::after(100), RepaintPlan::after(30)), RepaintPlan::after(30));
}

TEST(RegroupWake, LoopWakesOnceTheIntervalSinceTheLastGroupingIsOver) {
  // Starting 1000 s into the steady clock keeps t0 - 1s a valid earlier time.
  const SteadyTime t0 = SteadyTime(std::chrono::seconds(1000));
  EXPECT_EQ(regroup_wake(false, t0, t0 + 100ms), RepaintPlan::idle());
  // 100 ms after the last grouping 400 ms remain; the extra millisecond lands past them.
  EXPECT_EQ(regroup_wake(true, t0, t0 + 100ms), RepaintPlan::after(401));
  // 499 ms elapsed leaves 1 ms of the interval, and the extra millisecond makes 2.
  EXPECT_EQ(regroup_wake(true, t0, t0 + 499ms), RepaintPlan::after(2));
  // The 500 ms interval is already over, so the loop wakes at once.
  EXPECT_EQ(regroup_wake(true, t0, t0 + 600ms), RepaintPlan::at_once());
  EXPECT_EQ(regroup_wake(true, t0, t0 - 1s), RepaintPlan::after(501));  // a clock run backwards: 0 elapsed
}

TEST(ResultFramePace, FramesOfResultsAloneWaitOnlyWhileResultsStream) {
  const SteadyTime last{std::chrono::seconds(100)};
  // Photos still wait for a worker: one frame each 50 ms from the last one's start.
  EXPECT_EQ(result_frame_start(last, true), last + 50ms);
  // A lone result, or the last ones of a folder: no wait beyond the display refresh.
  EXPECT_EQ(result_frame_start(last, false), last);
}

// The loop's wait for a results frame, on a clock that moves only when the
// wait returns: at the next scripted wake or at the time asked, whichever is
// earlier.
TEST(ResultFrameWait, StartsWhenTheIntervalEndsTheStreamEndsTheDeadlineComesOrInputArrives) {
  using namespace std::chrono_literals;
  const SteadyTime last{std::chrono::seconds(100)};
  // Each case scripts the fake sleep's early returns, when streaming stops and input shows up, and
  // an optional deadline.
  struct Case {
    const char* what;
    std::vector<std::chrono::milliseconds> wakes;  // after the last frame's start
    int stream_ends_at_wake;                       // -1: streams throughout; 0: before the first
    int input_at_wake;                             // -1: none
    std::optional<std::chrono::milliseconds> deadline;
    std::chrono::milliseconds started;             // when the wait returns
  };
  const Case cases[] = {
      {"results keep streaming: the interval's end", {10ms, 20ms}, -1, -1, std::nullopt, 50ms},
      {"the last result wakes it: at once", {10ms, 20ms}, 2, -1, std::nullopt, 20ms},
      {"nothing streams: no wait", {}, 0, -1, std::nullopt, 0ms},
      {"a timed rule's deadline first", {10ms}, -1, -1, 30ms, 30ms},
      {"input at a wake", {10ms, 20ms}, -1, 1, std::nullopt, 10ms},
  };
  for (const Case& c : cases) {
    SteadyTime now = last;
    size_t woken = 0;
    // Callbacks in order: the clock, whether results still stream (false once the count of wakes
    // reaches stream_ends_at_wake), whether input has arrived, and a sleep until t.
    const ResultFrameWait w{
        [&] { return now; },
        [&] { return c.stream_ends_at_wake < 0 || int(woken) < c.stream_ends_at_wake; },
        [&] { return c.input_at_wake >= 0 && int(woken) >= c.input_at_wake; },
        [&](SteadyTime t) {
          // Every sleep must target a time after the present clock.
          ASSERT_GT(t, now) << c.what;
          // A scripted wake earlier than t ends the sleep there and is counted; otherwise the
          // clock runs to t.
          if (woken < c.wakes.size() && last + c.wakes[woken] < t) {
            now = last + c.wakes[woken++];
          } else {
            now = t;
          }
        }};
    // Deadline case: the lone wake at 10 ms returns first, then the clock runs to the 30 ms
    // deadline, before the 50 ms interval would end.
    wait_for_result_frame(last, c.deadline ? std::optional(last + *c.deadline) : std::nullopt, w);
    EXPECT_EQ(now - last, c.started) << c.what;
  }
}
