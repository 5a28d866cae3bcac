#pragma once
// When the next frame is due: the repaint rules, as pure functions of what
// the frame saw.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

namespace vt {

// Idle: no frame until input, a deadline of another rule, or a wake from a
// worker whose result the frame awaits.
struct RepaintPlan {
  enum class Kind { Idle, AtOnce, After };
  Kind kind = Kind::Idle;
  int after_ms = 0;  // for After
  static RepaintPlan idle() { return {}; }
  static RepaintPlan at_once() { return {Kind::AtOnce, 0}; }
  static RepaintPlan after(int ms) { return {Kind::After, ms}; }
  bool operator==(const RepaintPlan&) const = default;
};

// The independent tests of the frame. Results it awaits (thumbnails, previews,
// EXIF summaries, develops, the AI's snapshots and answers, a download's
// progress) are none of them: each wakes the loop when it arrives (its
// channel signals the frame's wake), so waiting asks for no frame.
struct RepaintReasons {
  // Taken in, or changing, with no wake to announce it: at once.
  bool thumbs_queued = false;     // thumbnails left in their channel past the frame's limit
  bool thumbs_held = false;       // thumbnails held for upload time, or evicted ones being made again
  bool previews_held = false;     // decoded previews waiting for a texture object
  bool slider_dragging = false;   // a develop slider is being dragged
  bool ai_results = false;        // AI results were applied in this frame
  // Polled.
  size_t ai_pending = 0;          // AI jobs sent and not yet answered
  bool ai_answers_waiting = false;  // the AI worker sent more after the frame took its answers in
  bool job_running = false;       // a file job runs
  bool source_scanning = false;   // an ingest source scan runs
  bool ingest_open = false;       // the "Ingest" window is open
};

// The earliest of the requests the tests make: at once; after 30 ms (AI);
// after 100 ms (file job or scan); after 500 ms ("Ingest" open); else idle,
// also while awaited results are on their way.
RepaintPlan plan_repaint(const RepaintReasons& r);
// The earlier of two plans.
RepaintPlan earliest(RepaintPlan a, RepaintPlan b);

using SteadyTime = std::chrono::steady_clock::time_point;

// A frame once `interval` is strictly past `since`: at once when it is, else
// one millisecond after it will be (a clock before `since` counts as no time).
RepaintPlan wake_past(SteadyTime since, SteadyTime now, SteadyTime::duration interval);

// While a stream of results is under way (photos still wait for a thumbnail
// worker or are being decoded), frames woken by results alone come at most this often: results
// arriving close together go into one frame per interval rather than one
// frame each, so a window drawn by the processor leaves it to the decoders.
inline constexpr std::chrono::milliseconds kResultFramePace{50};
// When a frame woken by results alone may start: kResultFramePace after the
// last frame while results stream in; else at once, so a lone result (the
// loupe's next photo) or a folder's last thumbnail shows as soon as it comes.
SteadyTime result_frame_start(SteadyTime last_frame, bool results_streaming);

// What waiting for a results frame needs of the loop: the clock, whether
// results still stream, whether input came or the window closes, and a wait
// that ends at the given time or at the next wake, whichever comes first.
struct ResultFrameWait {
  std::function<SteadyTime()> now;
  std::function<bool()> streaming;
  std::function<bool()> interrupted;
  std::function<void(SteadyTime)> wait_until;
};
// Waits until a frame woken by results may start, `deadline` (a timed rule's)
// at the latest. The stream is asked again after every wake: once the last
// result has come the frame starts at once, not at the end of its interval.
void wait_for_result_frame(SteadyTime last_frame, std::optional<SteadyTime> deadline, const ResultFrameWait& w);

// Capture times are grouped into bursts at most this often.
inline constexpr std::chrono::milliseconds kRegroupInterval{500};
// While capture times await grouping, the loop wakes itself once the interval
// since the last grouping is over.
RepaintPlan regroup_wake(bool bursts_dirty, SteadyTime last_grouping, SteadyTime now);

}  // namespace vt
