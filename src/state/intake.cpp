// Worker result intake: every frame, right after the per-frame reset, the
// results of the background threads are applied to the state in a fixed order.
#include <algorithm>
#include <chrono>
#include <iterator>

#include "state/intake.h"
#include "state/app_state.h"
#include "state/displayed_list.h"
#include "state/folder_open.h"
#include "state/previews.h"
#include "state/sidecar_save.h"
#include "state/source_scan_start.h"
#include "state/thumb_residency.h"
#include "util/path_order.h"
#include "util/photo_paths.h"
#include "transfer/job_launch.h"
#include "util/unicode.h"
#include "state/develop_edits.h"

namespace vt {

namespace {

constexpr size_t kThumbsPerFrame = 32;
// Upload time a frame gives thumbnails, in the GUI thread's processor time.
// Under software GL a texture of a size the pool has no object for yet costs
// milliseconds (the first screen of a folder, whose frame also takes the
// folder in): the rest waits for the next frames rather than freezing this one.
constexpr auto kThumbUploadBudget = std::chrono::milliseconds(8);

void take_thumbnail_results(AppState& app) {
  if (!app.thumbs_rx) return;
  ThumbResidency& r = app.thumb_residency;
  r.waiting = requeue_evicted_thumbs(app);
  std::vector<DecodeResult> batch;
  for (; batch.size() < kThumbsPerFrame && !r.held.empty(); r.held.pop_front())
    batch.push_back(std::move(r.held.front()));
  DecodeResult m;
  while (batch.size() < kThumbsPerFrame && app.thumbs_rx->try_recv(m) == RecvStatus::Message)
    batch.push_back(std::move(m));
  if (batch.empty()) return;  // the stored count stays as it is
  const size_t taken = take_thumbnails(app, batch, app.work_clock() + kThumbUploadBudget);
  for (size_t i = batch.size(); i > taken; --i) r.held.push_front(std::move(batch[i - 1]));
  r.waiting |= !r.held.empty();  // the next frame comes for them
}

// Full-size develop textures kept besides the one of the photo the loupe shows.
constexpr size_t kHeldFullDevelops = 8;

// An automatic result becomes the photo's settings, once per photo and folder.
// A result whose photo is no longer pending is a late one from a folder that is
// no longer open, and is dropped.
void take_auto_develops(AppState& app) {
  DevelopResult r;
  while (app.auto_rx.try_recv(r) == RecvStatus::Message) {
    if (app.pending_auto.erase(r.path) == 0) continue;
    app.auto_applied.insert(r.path);
    if (r.image) app.auto_textures[r.path] = upload_texture(*r.image, "auto::" + utf8_lossy(r.path));
    std::erase(app.auto_recent, r.path);
    app.auto_recent.push_back(r.path);
    while (app.auto_recent.size() > 4) {
      app.auto_textures.erase(app.auto_recent.front());
      app.auto_recent.erase(app.auto_recent.begin());
    }
    store_develop_change(app, r.path, r.params, LiveDevelop::Drop);
  }
}

// Drops the oldest full-size develops beyond the bound, never the shown photo's.
void bound_full_develops(AppState& app) {
  std::erase_if(app.develop_hi_recent, [&](const std::string& p) { return !app.develop_hi.count(p); });
  for (auto it = app.develop_hi_recent.begin();
       app.develop_hi.size() > kHeldFullDevelops + 1 && it != app.develop_hi_recent.end();) {
    if (app.loupe_path && *it == *app.loupe_path) {
      ++it;
      continue;
    }
    app.develop_hi.erase(*it);
    it = app.develop_hi_recent.erase(it);
  }
}

// The result of the one full-size develop in flight clears the busy flag, also
// when the develop failed: that is stored without texture, so the loupe does not
// start it again for the same settings. A result for another photo comes from a
// folder no longer open and changes nothing.
void take_full_develops(AppState& app) {
  DevelopResult r;
  while (app.develop_rx.try_recv(r) == RecvStatus::Message) {
    if (!app.develop_hi_busy || (app.develop_hi_path && *app.develop_hi_path != r.path)) continue;
    app.develop_hi_busy = false;
    app.develop_hi_path.reset();
    TextureHandle texture;
    if (r.image) {
      const std::string name =
          "manual::hi::" + utf8_lossy(r.path) + "::" + adjust_params_debug(r.params);
      texture = upload_texture(*r.image, name);
    }
    app.develop_hi[r.path] = DevelopTexture{r.params, std::move(texture)};
    std::erase(app.develop_hi_recent, r.path);
    app.develop_hi_recent.push_back(r.path);
    bound_full_develops(app);
  }
}

void take_exif(AppState& app) {
  bool new_summary = false;
  ExifResult r;
  while (app.exif_rx.try_recv(r) == RecvStatus::Message) {
    app.pending_exif.erase(r.path());
    auto taken = app.exif.insert(std::move(r.node));
    if (!taken.inserted) taken.position->second = std::move(taken.node.mapped());  // read again: the newer wins
    new_summary |= taken.inserted;
  }
  if (new_summary) app.bursts_dirty = true;
}

// Records a copy or move wrote into the open folder's sidecar: the next save
// rewrites that file from app.metas, so they must be there too. They are kept
// after the frame's moved photos are dropped: a photo moved into its own
// folder can take the name another one just left.
void keep_carried_records(AppState& app, const std::vector<PhotoEntry>& carried) {
  if (!app.folder) return;
  bool kept = false;
  for (const PhotoEntry& e : carried) {
    const std::optional<std::string> parent = folder_of(e.path);
    if (!parent || !path_equal(*parent, *app.folder)) continue;
    app.metas.insert_or_assign(e.path, e.meta);
    kept = true;
  }
  if (kept) app.sidecar_dirty = true;
}

void take_job_progress(AppState& app) {
  if (!app.job) return;
  const TransferMode kind = app.job->kind;
  std::vector<std::string> moved;
  std::vector<PhotoEntry> carried;
  bool finished = false;
  JobProgress p;
  RecvStatus status;
  while ((status = app.job->progress_rx.try_recv(p)) == RecvStatus::Message) {
    app.job_done = p.index;
    app.job_total = p.total;
    if (!p.name.empty()) app.job_file = p.name;
    if (p.error) app.job_errors.push_back(*p.error);
    if (p.path) {
      if (kind == TransferMode::Move) {
        moved.push_back(*p.path);
      } else if (kind == TransferMode::Ingest) {
        app.ingest_form.last_folder = folder_of(*p.path);
      }
    }
    finished |= p.done;
    std::move(p.carried.begin(), p.carried.end(), std::back_inserter(carried));
  }
  // A worker gone without its final message must not leave the job windows
  // without their start buttons.
  if (status == RecvStatus::Closed && !finished) {
    app.job_errors.push_back(item_error("Tâche", "arrêtée sans message de fin"));
    finished = true;
  }
  note_moved_away(app, moved);
  std::vector<std::string> elsewhere;
  for (const std::string& path : moved) {
    const std::optional<std::string> parent = folder_of(path);
    if (!app.folder || !parent || !path_equal(*parent, *app.folder)) elsewhere.push_back(path);
  }
  forget_moved_elsewhere(app, std::move(elsewhere));
  for (const std::string& path : moved) {
    std::erase_if(app.files, [&](const std::string& f) { return path_equal(f, path); });
    erase_photo_caches(app, path);
  }
  if (!moved.empty()) {
    app.sidecar_dirty = true;
    refresh_visible(app);
  }
  keep_carried_records(app, carried);
  if (!finished) return;
  app.job.reset();
  if (kind == TransferMode::Ingest && app.ingest_form.open_after && app.job_errors.empty()) {
    std::optional<std::string> folder = std::move(app.ingest_form.last_folder);
    app.ingest_form.last_folder.reset();
    if (folder) open_folder(app, *folder);
  }
}

void take_card_lists(AppState& app) {
  CardList list;
  while (app.cards_rx.try_recv(list) == RecvStatus::Message) {
    const size_t before = app.cards.size();
    app.cards = std::move(list);
    if (!app.cards_seen) {
      app.cards_seen = true;  // cards present at start-up open nothing
      continue;
    }
    // A card was inserted: the last one of the list is the one to ingest.
    if (app.cards.size() > before) {
      app.ingest_open = true;
      start_source_scan(app, app.cards.back().dcim);
    }
  }
}

void take_source_scan(AppState& app) {
  if (!app.source_scan_rx) return;
  SourceScanResult r;
  if (app.source_scan_rx->try_recv(r) == RecvStatus::Empty) return;
  // A scanner that ended without a result leaves nothing found, not a scan
  // that never ends.
  std::stable_sort(r.paths.begin(), r.paths.end(), path_less);
  app.ingest_form.files = std::move(r.paths);
  app.ingest_form.scanning = false;
  app.source_scan_rx.reset();
}

}  // namespace

void take_in_results(AppState& app) {
  take_thumbnail_results(app);
  poll_decoded(app);
  take_auto_develops(app);
  take_full_develops(app);
  take_exif(app);
  take_job_progress(app);
  take_card_lists(app);
  take_source_scan(app);
}

}  // namespace vt
