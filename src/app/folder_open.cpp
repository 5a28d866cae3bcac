#include "app/app_state.h"
#include "app/catalog_ops.h"
#include "app/sidecar_batch.h"
#include "app/sidecar_writer.h"
#include "catalog/folder_listing.h"
#include "catalog/metadata_loader.h"
#include "catalog/sidecar_json.h"
#include "catalog/sidecar_lock.h"
#include "catalog/xmp_reader.h"
#include "imaging/decode_worker.h"
#include "transfer/rename_recovery.h"
#include "util/parallel.h"
#include "util/threads.h"

namespace vt {

namespace {

// Ends the folder's background work: workers take no further photo, the EXIF
// thread stops at its next file. Nothing is joined.
void stop_folder_work(AppState& app) {
  // Moving out leaves the state's handles empty.
  if (std::shared_ptr<WorkQueue> queue = std::move(app.work_queue)) queue->shutdown();
  app.decode_workers = 0;
  if (std::shared_ptr<std::atomic<bool>> cancel = std::move(app.exif_scan_cancel)) cancel->store(true);
}

void reset_folder_state(AppState& app) {
  app.thumb_textures.clear();
  app.thumb_errors.clear();
  app.thumb_residency = ThumbResidency{};
  app.preview_lru.entries.clear();
  app.preview_lru.clock = 0;
  app.pending_previews.clear();
  app.failed_previews.clear();
  app.histograms.clear();
  app.sharpness.clear();
  app.clipping.clear();
  app.full_images.clear();
  app.full_recent.clear();
  app.auto_textures.clear();
  app.auto_recent.clear();
  app.pending_auto.clear();
  app.develop.clear();
  app.develop_hi.clear();
  app.develop_lo.clear();
  app.small_images.clear();
  app.crops.clear();
  app.compare_list.clear();
  app.exif.clear();
  app.pending_exif.clear();
  app.bursts.clear();
  app.burst_index.clear();
  app.strip_burst.reset();
  app.strip_index = 0;
  app.develop_hi_busy = false;
  app.develop_hi_path.reset();
  app.develop_hi_recent.clear();
  app.auto_applied.clear();
  app.crop_mode = false;
  app.compare_first = 0;
  app.compare_selected = 0;
  app.bursts_dirty = false;
  app.view_mode = ViewMode::Grid;
}

// Every photo's XMP sidecar merged under its JSON record. The files are read in
// parallel; each result depends only on its own photo, and they are stored in list order.
void read_xmp_sidecars(AppState& app) {
  std::vector<PhotoSidecarRead> reads(app.files.size());
  vt::parallel_for(size_t(0), app.files.size(), [&](size_t i) {
    auto it = app.metas.find(app.files[i]);
    reads[i] = read_photo_sidecar(app.files[i], it == app.metas.end() ? nullptr : &it->second);
  });
  for (size_t i = 0; i < reads.size(); ++i) {
    const std::string& path = app.files[i];
    if (reads[i].meta) app.metas[path] = std::move(*reads[i].meta);
    if (reads[i].develop) app.develop[path] = *reads[i].develop;
    if (reads[i].crop) app.crops[path] = *reads[i].crop;
  }
}

void start_folder_work(AppState& app) {
  auto queue = std::make_shared<WorkQueue>();
  std::vector<std::pair<size_t, std::string>> items;
  items.reserve(app.visible.size());
  for (size_t i = 0; i < app.visible.size(); ++i) items.emplace_back(i, app.visible[i]);
  queue->refill(std::move(items));
  auto [thumbs_tx, thumbs_rx] = channel<DecodeResult>();
  app.work_queue = queue;
  app.thumbs_rx = std::move(thumbs_rx);
  app.decode_workers = start_decode_workers(queue, thumbs_tx);

  auto cancel = std::make_shared<std::atomic<bool>>(false);
  app.exif_scan_cancel = cancel;
  spawn_detached(
      [tx = app.exif_tx, files = app.files, cancel]() mutable {
        metadata_loader(std::move(tx), std::move(files), std::move(cancel));
      },
      "metadata_loader");
}

}  // namespace

void open_folder(AppState& app, const std::string& dir) {
  flush_sidecars(app);
  // Edits that could not reach a vanished folder go with it.
  app.sidecar_dirty = app.xmp_dirty = false;
  app.sidecar_error.reset();
  stop_folder_work(app);
  reset_folder_state(app);

  const std::optional<FolderId> id = folder_id(dir);
  const RenameRecovery recovered = finish_interrupted_rename(system_file_ops(), dir);
  app.rename_recovery_error = recovered.error;
  app.files = list_folder(dir);
  add_stuck_photos(app.files, recovered);
  {
    // A file job may be writing this folder's sidecar right now.
    std::lock_guard lock(sidecar_lock());
    remove_stale_temps(dir);
    app.metas = load_sidecar_json(dir);
  }
  app.develop.clear();
  read_xmp_sidecars(app);
  app.folder = dir;
  sidecar_folder_opened(app, id);

  refresh_visible(app);
  app.thumbs_missing = app.visible.size();
  app.current = app.visible.empty() ? std::nullopt : std::optional<size_t>(0);

  start_folder_work(app);
}

}  // namespace vt
