#include "state/previews.h"

#include <algorithm>

#include "state/app_state.h"
#include "imaging/decode_worker.h"
#include "imaging/preview_analysis.h"
#include "imaging/preview_jobs.h"
#include "catalog/metadata_loader.h"
#include "util/threads.h"
#include "util/unicode.h"

namespace vt {

namespace {

constexpr size_t kRecentFullImages = 3;

void remember_recent(AppState& app, const std::string& path) {
  auto& recent = app.full_recent;
  recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
  recent.push_back(path);
  while (recent.size() > kRecentFullImages) {
    const std::string oldest = recent.front();
    recent.erase(recent.begin());
    app.full_images.erase(oldest);
    app.small_images.erase(oldest);
  }
}

// False while the preview's texture waits for an object: nothing is taken yet.
bool take_in(AppState& app, DecodeResult& result) {
  const std::string& path = result.path;
  TextureHandle texture;
  if (result.image && !(texture = upload_texture_in_blank(*result.image, "preview::" + utf8_lossy(path))))
    return false;
  app.pending_previews.erase(path);
  if (!result.image) {
    app.failed_previews.insert(path);
    return true;
  }
  // Messages from the preview job carry their analysis; compute it here for any other.
  std::shared_ptr<const PreviewAnalysis> analysis = result.analysis;
  if (!analysis) analysis = std::make_shared<const PreviewAnalysis>(analyse_preview(*result.image));
  app.histograms.insert_or_assign(path, analysis->histogram);
  app.sharpness.insert_or_assign(path, analysis->sharpness);
  app.clipping.insert_or_assign(path, analysis->clipping);
  app.full_images.insert_or_assign(path, result.image);
  app.small_images.insert_or_assign(path, analysis->small);
  remember_recent(app, path);
  app.preview_lru.insert(path, std::move(texture));
  return true;
}

}  // namespace

void request_decode_again(AppState& app, std::string path) {
  if (app.pending_previews.count(path) || app.failed_previews.count(path)) return;
  app.pending_previews.insert(path);
  start_preview_job(app.preview_tx, std::move(path), app.work_queue);
}

void request_decode(AppState& app, std::string path) {
  if (app.preview_lru.contains(path)) return;
  request_decode_again(app, std::move(path));
}

void request_exif(AppState& app, std::string path) {
  if (app.exif.count(path) || app.pending_exif.count(path)) return;
  app.pending_exif.insert(path);
  pool_enqueue([tx = app.exif_tx, path = std::move(path)] { exif_job(tx, path); }, "EXIF job");
}

void poll_decoded(AppState& app) {
  DecodeResult result;
  while (app.preview_rx.try_recv(result) == RecvStatus::Message) app.held_previews.push_back(std::move(result));
  // Each photo has one decode in flight at most: those still held wait for
  // nothing of one another.
  std::erase_if(app.held_previews, [&](DecodeResult& r) { return take_in(app, r); });
}

void yield_workers_to_previews(AppState& app) {
  if (!app.work_queue) return;
  // Held previews are decoded already: they wait for a texture object only.
  const size_t decoding = app.pending_previews.size() - std::min(app.pending_previews.size(), app.held_previews.size());
  app.work_queue->set_decode_limit(kDecodeWorkers - std::min(decoding, kDecodeWorkers / 2));
}

}  // namespace vt
