#include "state/thumb_residency.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "state/app_state.h"
#include "util/unicode.h"

namespace vt {

namespace {

size_t sat_sub(size_t a, size_t b) { return a > b ? a - b : 0; }

bool done_in_folder(const AppState& app, const std::string& path) {
  const ThumbResidency& r = app.thumb_residency;
  return r.queue == app.work_queue && r.done.count(path) != 0;
}

// Display positions worth keeping: around the grid's window and the current
// photo; plus the photos of the strip's burst and of the compare view.
std::unordered_set<std::string_view> keep_set(const AppState& app) {
  const ThumbResidency& r = app.thumb_residency;
  std::unordered_set<std::string_view> keep;
  auto add_range = [&](size_t a, size_t b) {
    b = std::min(b, app.visible.size());
    for (size_t i = a; i < b; ++i) keep.insert(app.visible[i]);
  };
  add_range(sat_sub(r.window_start, kKeepAroundWindow), r.window_end + kKeepAroundWindow);
  if (app.current) add_range(sat_sub(*app.current, kKeepAroundCurrent), *app.current + kKeepAroundCurrent + 1);
  if (app.strip_burst)
    for (const std::string& p : *app.strip_burst) keep.insert(p);
  for (const std::string& p : app.compare_list) keep.insert(p);
  return keep;
}

// Makes the index of displayed paths again when the list is another one; true
// when it did.
bool index_displayed(AppState& app) {
  DisplayedIndex& d = app.thumb_residency.displayed;
  if (d.valid && d.version == app.visible_version && d.data == app.visible.data() && d.size == app.visible.size())
    return false;
  d.paths.clear();
  d.paths.reserve(app.visible.size());
  for (const std::string& p : app.visible) d.paths.insert(p);
  d.valid = true;
  d.version = app.visible_version;
  d.data = app.visible.data();
  d.size = app.visible.size();
  return true;
}

}  // namespace

bool thumb_missing(const AppState& app, const std::string& path) {
  // Once thumbnails stream in, most displayed photos are done: that look-up
  // comes first, as this runs for every displayed photo each frame.
  return !done_in_folder(app, path) && app.thumb_textures.count(path) == 0 &&
         app.thumb_errors.count(path) == 0;
}

size_t count_missing_thumbs(const AppState& app) {
  size_t n = 0;
  for (const std::string& p : app.visible) n += thumb_missing(app, p) ? 1 : 0;
  return n;
}

void sync_thumb_residency(AppState& app) {
  ThumbResidency& r = app.thumb_residency;
  if (r.queue == app.work_queue) return;
  r.queue = app.work_queue;
  r.done.clear();
  r.requeued.clear();
  r.displayed.valid = false;  // what is missing changed: count it again
}

size_t take_thumbnails(AppState& app, std::vector<DecodeResult>& batch, std::chrono::nanoseconds deadline) {
  sync_thumb_residency(app);
  ThumbResidency& r = app.thumb_residency;
  if (index_displayed(app)) app.thumbs_missing = count_missing_thumbs(app);
  size_t arrived = 0;  // displayed photos no longer missing
  std::optional<std::unordered_set<std::string_view>> keep;  // built at most once
  // In a folder larger than the budget, what lies far from view would be
  // evicted as soon as the budget fills: it is not uploaded in the first place.
  const bool crowded = app.visible.size() > kThumbTextureBudget;
  size_t taken = 0;
  for (DecodeResult& m : batch) {
    // Never before the first: each frame takes at least one.
    if (taken > 0 && app.work_clock() >= deadline) break;
    ++taken;
    if (thumb_missing(app, m.path) && r.displayed.paths.count(m.path)) ++arrived;
    r.requeued.erase(m.path);
    if (!m.ok()) {
      app.thumb_errors[m.path] = std::move(m.error);
      continue;
    }
    r.done.insert(m.path);
    auto it = app.thumb_textures.find(m.path);
    if (it == app.thumb_textures.end() && (crowded || app.thumb_textures.size() >= kThumbTextureBudget)) {
      if (!keep) keep = keep_set(app);
      if (keep->count(m.path) == 0) continue;  // far from view: made again when it comes back
    }
    TextureHandle tex = upload_pooled_texture(*m.image, utf8_lossy(m.path));
    if (it != app.thumb_textures.end()) {
      it->second = std::move(tex);
    } else {
      app.thumb_textures.emplace(m.path, std::move(tex));
    }
  }
  app.thumbs_missing = sat_sub(app.thumbs_missing, arrived);
  evict_far_thumbnails(app);
  return taken;
}

void evict_far_thumbnails(AppState& app) {
  if (app.thumb_textures.size() <= kThumbTextureBudget) return;
  const std::unordered_set<std::string_view> keep = keep_set(app);
  std::erase_if(app.thumb_textures, [&](const auto& e) { return keep.count(e.first) == 0; });
}

void set_thumb_window(AppState& app, size_t start, size_t end) {
  app.thumb_residency.window_start = start;
  app.thumb_residency.window_end = end;
}

bool requeue_evicted_thumbs(AppState& app) {
  sync_thumb_residency(app);
  ThumbResidency& r = app.thumb_residency;
  ++r.frame;
  if (r.done.empty() || app.visible.empty()) return false;
  std::vector<std::pair<size_t, std::string>> items;
  bool waiting = false;
  auto scan = [&](size_t a, size_t b) {
    b = std::min(b, app.visible.size());
    for (size_t i = a; i < b; ++i) {
      const std::string& p = app.visible[i];
      if (app.thumb_textures.count(p) || !r.done.count(p) || app.thumb_errors.count(p)) continue;
      waiting = true;
      auto [it, fresh] = r.requeued.try_emplace(p, r.frame);
      if (!fresh && r.frame - it->second < kRequeueFrames) continue;
      it->second = r.frame;
      items.emplace_back(i, p);
    }
  };
  scan(sat_sub(r.window_start, kRequeueMargin), r.window_end + kRequeueMargin);
  if (app.current) scan(sat_sub(*app.current, kKeepAroundCurrent), *app.current + kKeepAroundCurrent + 1);
  if (!items.empty() && app.work_queue) app.work_queue->add(std::move(items));
  return waiting;
}

}  // namespace vt
