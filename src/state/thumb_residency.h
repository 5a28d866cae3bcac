#pragma once
// Grid thumbnails resident on the GPU. A large folder would hold thousands of
// thumbnail textures; only those near what the grid and the strip show are
// kept, the others are dropped and made again (from the disk cache) when they
// come back into view. A photo whose thumbnail arrived once is "done": it is
// not missing work, whether or not its texture is still resident.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "imaging/decode_result.h"

namespace vt {

struct AppState;
class WorkQueue;

inline constexpr size_t kThumbTextureBudget = 1500;
// Display positions kept around the grid's window, and around the current photo
// (which the strip shows and the keys move without scrolling the grid).
inline constexpr size_t kKeepAroundWindow = 600;
inline constexpr size_t kKeepAroundCurrent = 24;
// Display positions around the grid's window whose evicted thumbnails are
// queued again ahead of the scroll.
inline constexpr size_t kRequeueMargin = 24;
// Frames before an evicted thumbnail that was queued again may be queued anew.
inline constexpr uint64_t kRequeueFrames = 120;

// The displayed paths, so that the intake can keep the count of missing
// thumbnails from the results alone; made again when the displayed list is
// another one (another refresh, or the list replaced or resized).
struct DisplayedIndex {
  bool valid = false;
  uint64_t version = 0;
  const std::string* data = nullptr;
  size_t size = 0;
  std::unordered_set<std::string_view> paths;
};

struct ThumbResidency {
  std::shared_ptr<WorkQueue> queue;  // the folder queue `done` belongs to
  std::unordered_set<std::string> done;
  DisplayedIndex displayed;
  std::unordered_map<std::string, uint64_t> requeued;  // path → frame of the re-queue
  size_t window_start = 0, window_end = 0;              // the grid's last window
  uint64_t frame = 0;
  bool waiting = false;  // an evicted thumbnail near view is being made again
  // Results drawn from the channel that a frame's upload time had no room for;
  // the next frame takes them first, in their order of arrival.
  std::deque<DecodeResult> held;
};

// True when the displayed photo has no thumbnail texture, no thumbnail error,
// and its thumbnail never arrived for the open folder: work still to do.
bool thumb_missing(const AppState& app, const std::string& path);
// Displayed photos whose thumbnail is missing.
size_t count_missing_thumbs(const AppState& app);

// Forgets what belonged to a previous folder's queue.
void sync_thumb_residency(AppState& app);
// Stores a frame's thumbnail results: each texture (unless the photo is far
// from view and either the budget is full or the displayed list is larger
// than the budget) or error text; then evicts far textures. Keeps
// `AppState.thumbs_missing`: counted afresh when the displayed list changed
// since the last batch, else lowered by the displayed photos that arrived.
// Stops before the first result met past `deadline` on `AppState.work_clock`
// (never before the first one) and returns how many it took from the front of
// the batch.
size_t take_thumbnails(AppState& app, std::vector<DecodeResult>& batch,
                       std::chrono::nanoseconds deadline = std::chrono::nanoseconds::max());
// Drops the textures far from view once the budget is exceeded.
void evict_far_thumbnails(AppState& app);
// The grid's window of display positions [start, end) in this frame.
void set_thumb_window(AppState& app, size_t start, size_t end);
// Queues again the evicted thumbnails in and around the grid's window and the
// current photo. True while one of them waits for its texture, so the frame
// loop keeps repainting until it is back.
bool requeue_evicted_thumbs(AppState& app);

}  // namespace vt
