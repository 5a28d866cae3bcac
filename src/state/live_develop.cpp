#include "state/live_develop.h"

#include "develop/develop_jobs.h"
#include "state/develop_edits.h"
#include "state/develop_textures.h"

namespace vt {

namespace {

constexpr std::chrono::nanoseconds kRest{40'000'001};

const DevelopTexture* entry_of(const std::unordered_map<std::string, DevelopTexture>& textures,
                               const std::string& path) {
  auto it = textures.find(path);
  return it == textures.end() ? nullptr : &it->second;
}

// One full-size develop at a time: the busy flag and the photo are set before
// the job is queued and cleared by the intake of its result.
void start_full_develop(AppState& app, const std::string& path, const AdjustParams& params) {
  app.develop_hi_busy = true;
  app.develop_hi_path = path;
  if (auto full = app.full_images.find(path); full != app.full_images.end() && full->second)
    develop_cached_job(app.develop_tx, path, full->second, params);
  else
    develop_file_job(app.develop_tx, path, params);
}

}  // namespace

bool develop_rest_elapsed(Instant last_change, Instant now) {
  return now > last_change && now - last_change >= kRest;
}

std::optional<TextureHandle> live_develop(AppState& app, const std::string& path, Instant now) {
  auto dev = app.develop.find(path);
  if (dev == app.develop.end() || develop_is_neutral(dev->second)) return std::nullopt;
  const AdjustParams params = dev->second;

  // A full-size develop that failed is stored without texture: it still counts
  // as done for these settings, so an unreadable photo is not retried each frame.
  const DevelopTexture* hi = entry_of(app.develop_hi, path);
  const bool hi_match = hi && hi->params == params;
  if (!hi_match) refresh_develop_lo(app, path, params);
  if (!hi_match && !app.slider_dragging && !app.develop_hi_busy &&
      develop_rest_elapsed(app.last_develop_change, now))
    start_full_develop(app, path, params);

  if (hi_match && hi->texture) return hi->texture;
  if (const DevelopTexture* lo = entry_of(app.develop_lo, path); lo && lo->texture)
    return lo->texture;
  if (hi && hi->texture) return hi->texture;
  return std::nullopt;
}

std::optional<TextureHandle> request_auto_develop(AppState& app, const std::string& path) {
  if (!app.auto_textures.count(path) && !app.pending_auto.count(path) &&
      !app.auto_applied.count(path)) {
    app.pending_auto.insert(path);
    auto full = app.full_images.find(path);
    auto_develop_job(app.auto_tx, path, full == app.full_images.end() ? nullptr : full->second);
  }
  auto it = app.auto_textures.find(path);
  if (it == app.auto_textures.end() || !it->second) return std::nullopt;
  return it->second;
}

}  // namespace vt
