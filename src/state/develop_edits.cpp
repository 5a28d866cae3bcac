#include "state/develop_edits.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "state/app_state.h"
#include "state/record_edits.h"
#include "util/photo_paths.h"

namespace vt {

const std::array<DevelopGroup, 3>& develop_groups() {
  static const std::array<DevelopGroup, 3> groups = {{
      {"LUMIÈRE", 0, 6},
      {"COULEUR", 6, 4},
      {"PRÉSENCE", 10, 3},
  }};
  return groups;
}

namespace {

void store_settings(AppState& app, const std::string& path, const AdjustParams& w, uint64_t stamp) {
  const auto it = app.develop.find(path);
  const std::optional<AdjustParams> was = it == app.develop.end() ? std::nullopt : std::optional(it->second);
  if (develop_is_neutral(w)) {
    app.develop.erase(path);
    app.develop_hi.erase(path);
  } else {
    app.develop[path] = w;
  }
  note_decision(app.decided, path, was ? &*was : nullptr, develop_is_neutral(w) ? nullptr : &w, stamp);
}

}  // namespace

void store_develop_change(AppState& app, const std::string& path, const AdjustParams& w, LiveDevelop live) {
  app.last_develop_change = app.clock();
  if (live == LiveDevelop::Drop) {
    app.develop_hi.erase(path);
    app.develop_lo.erase(path);
  }
  // Develop settings live in the XMP sidecars only; the JSON sidecar is untouched.
  app.xmp_dirty = true;
  const uint64_t stamp = next_decision(app);
  store_settings(app, path, w, stamp);
  // A RAW and its JPEG share one sidecar, so one set of settings: the twin
  // shows the change at once and develops again.
  for (const std::string& twin : twins_in(app.files, path)) {
    app.develop_hi.erase(twin);
    app.develop_lo.erase(twin);
    store_settings(app, twin, w, stamp);
  }
}

RepaintPlan develop_settle_wake(SteadyTime last_develop_change, SteadyTime now) {
  using std::chrono::milliseconds;
  auto still = std::chrono::duration_cast<milliseconds>(now - last_develop_change).count();
  // A few milliseconds of slack: the loupe may have looked just before the
  // 40 ms were over in this same frame.
  if (still > 45) return RepaintPlan::idle();
  return RepaintPlan::after(static_cast<int>(std::max<long long>(41 - still, 1)));
}

TextureHandle develop_preview_texture(AppState& app, const std::string& path) {
  if (auto it = app.develop_lo.find(path); it != app.develop_lo.end() && it->second.texture)
    return it->second.texture;
  if (auto it = app.develop_hi.find(path); it != app.develop_hi.end() && it->second.texture)
    return it->second.texture;
  if (auto t = app.preview_lru.get(path); t && *t) return *t;
  if (auto it = app.thumb_textures.find(path); it != app.thumb_textures.end() && it->second)
    return it->second;
  return nullptr;
}

}  // namespace vt
