#include "state/folder_open.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "state/app_state.h"
#include "state/displayed_list.h"
#include "state/folder_load.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/written_since.h"
#include "state/sidecar_recovery.h"
#include "state/sidecar_save.h"
#include "catalog/metadata_loader.h"
#include "util/path_order.h"
#include "util/photo_paths.h"
#include "util/threads.h"

namespace vt {

namespace {

// How often a frame looks for the folder being read. The read wakes the frame
// loop when it ends, so this only catches a read that failed without a result
// (its channel closes after the wake): each frame drawn meanwhile takes
// processor time from the read.
constexpr int kFolderLoadPollMs = 250;

// A folder whose ".vantelle.json" keeps changing while it is read is read
// this many times more in the background, then once more in the frame.
constexpr int kBackgroundRereads = 3;

// Ends the folder's background work: workers take no further photo, the EXIF
// thread stops at its next file. Nothing is joined.
void stop_folder_work(AppState& app) {
  // Moving out leaves the state's handles empty.
  if (std::shared_ptr<WorkQueue> queue = std::move(app.work_queue)) queue->shutdown();
  app.decode_workers = 0;
  // A decode in flight finds its channel gone, so no thumbnail of the folder
  // left shows once it is cleared.
  app.thumbs_rx.reset();
  if (std::shared_ptr<std::atomic<bool>> cancel = std::move(app.exif_scan_cancel)) cancel->store(true);
}

// Until the new folder has been read no folder is open: the view shows nothing
// of the folder left, and no save can write either folder from these records.
void reset_folder_state(AppState& app) {
  app.folder.reset();
  clear_photo_caches(app);
  app.files.clear();
  app.compare_list.clear();
  app.bursts.clear();
  app.burst_index.clear();
  app.strip_burst.reset();
  app.strip_index = 0;
  app.crop_mode = false;
  app.compare_first = 0;
  app.compare_selected = 0;
  app.bursts_dirty = false;
  app.view_mode = ViewMode::Grid;
  refresh_visible(app);
}

// The read folder's displayed list and its background work: the read's queue
// filled with every displayed photo, its eight thumbnail workers (already at
// the first screen) and the EXIF scan of every photo of the folder. The list
// made with the read holds while the rules are those it was made by and the
// photos and records those it was made from; else the queue is filled again.
void start_folder_work(AppState& app, FolderLoad& load, bool changed_since_read) {
  app.work_queue = std::move(load.thumbnails.queue);
  app.thumbs_rx = std::move(load.thumbnails.rx);
  // What the workers sent already is taken in by this frame or, past its
  // limit, by the frames that follow at once; later results wake the loop.
  if (app.thumbs_rx) app.thumbs_rx->wake_on_send(app.frame_wake);
  app.decode_workers = load.thumbnails.workers;
  if (!changed_since_read && display_rules(app) == load.rules) {
    app.visible = std::move(load.visible);
    ++app.visible_version;
  } else {
    refresh_visible(app);  // fills the queue
  }
  app.thumbs_missing = app.visible.size();
  app.current = app.visible.empty() ? std::nullopt : std::optional<size_t>(0);

  auto cancel = std::make_shared<std::atomic<bool>>(false);
  app.exif_scan_cancel = cancel;
  spawn_detached(
      [tx = app.exif_tx, files = std::move(load.exif_files), cancel]() mutable {
        metadata_loader(std::move(tx), std::move(files), std::move(cancel));
      },
      "metadata_loader");
}

// Whether `dir` names the folder read, by its text or, spelled otherwise (a
// link, a trailing slash), by its identity.
bool is_read_folder(const FolderLoad& load, const std::string& dir) {
  return path_equal(dir, load.folder) || (load.id && folder_id(dir) == load.id);
}

// Drops from the read the photos that jobs moved away while it ran, with their
// records: nothing is listed that has left the disk, and no save writes their
// records back. True when the read held any of them.
bool drop_moved_away(FolderLoad& load, const std::vector<std::string>& moved) {
  std::unordered_set<std::string> names;
  std::unordered_map<std::string, bool> read_folder;  // by parent folder text, looked up once
  for (const std::string& path : moved) {
    const std::optional<std::string> parent = folder_of(path);
    if (!parent) continue;
    auto [it, fresh] = read_folder.try_emplace(*parent, false);
    if (fresh) it->second = is_read_folder(load, *parent);
    if (it->second) names.emplace(file_name_of(path));
  }
  if (names.empty()) return false;
  const auto gone = [&](const std::string& f) { return names.count(std::string(file_name_of(f))) != 0; };
  const size_t listed = std::erase_if(load.files, gone);
  std::erase_if(load.exif_files, gone);
  size_t records = 0;
  for (const std::string& name : names) {
    const std::string path = join_path(load.folder, name);
    records += load.records.metas.erase(path) + load.records.develop.erase(path) + load.records.crops.erase(path);
    // Also the records the read kept as text, for photos it did not list.
    load.saver_copy.dropped.insert(path);
    load.writer_copy.dropped.insert(path);
  }
  return listed + records != 0;
}

bool preview_taken_in(const AppState& app, const std::string& path) {
  const auto held = [&](const DecodeResult& r) { return r.path == path; };
  return app.preview_lru.contains(path) || app.failed_previews.count(path) ||
         std::any_of(app.held_previews.begin(), app.held_previews.end(), held);
}

}  // namespace

void open_folder(AppState& app, const std::string& dir) {
  flush_sidecars(app);
  // What could not be written waits for the folder's next open.
  KeptAside kept = keep_unsaved_records(app);
  app.sidecar_dirty = app.xmp_dirty = app.save_failed = false;
  app.sidecar_error = std::move(kept.error);
  app.recovery_notes = {};
  app.recovery_notes.kept_aside = std::move(kept.kept);
  app.oversized_sidecars.clear();
  app.not_a_file_sidecars.clear();
  app.unwritten_photos.clear();
  app.rename_recovery_error.reset();
  stop_folder_work(app);
  reset_folder_state(app);
  if (app.folder_load) app.folder_load->cancel->store(true);
  app.folder_load =
      start_folder_load(dir, display_rules(app), app.wake_frame_loop, app.folder_read_hook, app.preview_tx);
}

void take_folder_load(AppState& app) {
  if (!app.folder_load) return;
  FolderLoad load;
  const RecvStatus got = app.folder_load->rx.try_recv(load);
  if (got == RecvStatus::Empty) return;
  std::vector<std::string> moved_away = std::move(app.folder_load->moved_away);
  const int rereads = app.folder_load->rereads;
  app.folder_load.reset();
  if (got == RecvStatus::Closed) return;  // the read failed (crash log): no folder opens
  // Written since it was read (records a copy carried here, an AI answer): read
  // again, so that the next save does not drop what was written. A large
  // sidecar takes seconds to read: in the background, as the first read.
  const bool read_again = written_since(join_path(load.folder, kSidecarJsonName), load.records.json_stamp);
  if (read_again && rereads < kBackgroundRereads) {
    app.folder_load =
        start_folder_load(load.folder, display_rules(app), app.wake_frame_loop, app.folder_read_hook, app.preview_tx);
    app.folder_load->moved_away = std::move(moved_away);
    app.folder_load->rereads = rereads + 1;
    return;
  }
  if (read_again) {
    static const std::atomic<bool> go_on{false};
    load.records = read_folder_records(load.folder, load.files, go_on);
    copy_for_saving(load);
  }
  const bool dropped = drop_moved_away(load, moved_away);
  app.files = std::move(load.files);
  app.metas = std::move(load.records.metas);
  app.develop = std::move(load.records.develop);
  app.crops = std::move(load.records.crops);
  app.folder = std::move(load.folder);
  app.rename_recovery_error = std::move(load.rename_error);
  app.oversized_sidecars = std::move(load.records.oversized);
  const bool recovered = take_in_kept_records(app, load.records.xmp.names, std::move(load.records.identities));
  sidecar_folder_opened(app, std::move(load.saver_copy), std::move(load.writer_copy));
  // The read's preview is pending as if the view had asked for it, unless a
  // slow frame took its result in already.
  if (load.preview_started && !preview_taken_in(app, *load.preview_started))
    app.pending_previews.insert(*load.preview_started);
  // The saver's copies may still hold the photos that left: the next save
  // writes the folder's sidecar without their records.
  if (dropped) app.sidecar_dirty = true;
  // A decision taken in from a sidecar goes into ".vantelle.json" too, and
  // settings kept there for a sidecar go to it once it can take them.
  if (load.records.took_newer) app.sidecar_dirty = true;
  if (!load.records.unwritten.empty()) app.xmp_dirty = true;
  start_folder_work(app, load, read_again || dropped || recovered);
}

RepaintPlan folder_load_wake(const AppState& app) {
  return app.folder_load ? RepaintPlan::after(kFolderLoadPollMs) : RepaintPlan::idle();
}

void note_moved_away(AppState& app, const std::vector<std::string>& paths) {
  if (!app.folder_load) return;
  std::vector<std::string>& kept = app.folder_load->moved_away;
  kept.insert(kept.end(), paths.begin(), paths.end());
}

}  // namespace vt
