#include "state/folder_load.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "catalog/folder_listing.h"
#include "util/path_order.h"
#include "util/photo_paths.h"
#include "sidecars/records_ahead.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_lock.h"
#include "sidecars/sidecar_temps.h"
#include "sidecars/sidecar_names.h"
#include "sidecars/written_since.h"
#include "sidecars/xmp_pending.h"
#include "sidecars/xmp_reader.h"
#include "imaging/decode_worker.h"
#include "imaging/preview_jobs.h"
#include "transfer/rename_recovery.h"
#include "util/parallel.h"
#include "util/threads.h"

namespace vt {

namespace {

std::string json_sidecar_path(const std::string& folder) { return join_path(folder, kSidecarJsonName); }

std::atomic<size_t> g_reads_running{0};

// The JSON sidecar's bytes, after the temporary files of killed saves are
// removed and the records a killed job wrote ahead settled, read under the
// sidecar lock: a file job may be writing this folder's sidecar right now.
// The bytes are parsed after the lock is let go, so that a read cancelled in
// the parse of a large sidecar holds no other folder's read back; a cancelled
// read does not parse them.
void read_json_sidecar(const std::string& folder, const std::vector<std::string>& files, FolderRecords& records,
                       const std::atomic<bool>& cancel, const FolderReadHook& hook) {
  std::optional<FileContent> file;
  {
    std::lock_guard lock(sidecar_lock());
    remove_stale_sidecar_temps(folder, files);
    records.json_stamp = json_sidecar_stamp(folder);
    file = read_whole_file(json_sidecar_path(folder));
  }
  // A killed copy's records go back where their photos never came, and a
  // killed move's leave the folder their photos left.
  if (file && settle_stale_records(folder, *file)) {
    std::lock_guard lock(sidecar_lock());
    records.json_stamp = json_sidecar_stamp(folder);
    file = read_whole_file(json_sidecar_path(folder));
  }
  if (hook) hook(FolderReadStep::JsonRead, folder);
  if (!file || cancel.load()) return;
  // Records of photos not in the folder are only carried through the saves.
  const std::unordered_set<std::string_view> listed(files.begin(), files.end());
  auto others = std::make_shared<EntryTexts>();
  records.metas = sidecar_json_records(
      folder, *file, &records.xmp_pending, &records.xmp.written,
      [&](const std::string& photo) { return listed.count(photo) != 0; }, *others);
  records.others = std::move(others);
  records.unwritten = parse_unwritten(file->bytes);
}

// The crops and settings kept for sidecars that could not take them stand
// over what those sidecars say, for the photos listed.
void take_unwritten(const std::string& folder, const std::vector<std::string>& files, FolderRecords& records) {
  for (const auto& [name, kept] : records.unwritten) {
    const std::string photo = join_path(folder, name);
    if (!std::binary_search(files.begin(), files.end(), photo, path_less)) continue;
    records.develop.erase(photo);
    records.crops.erase(photo);
    if (kept.develop && !develop_is_neutral(*kept.develop)) records.develop.insert_or_assign(photo, *kept.develop);
    if (kept.crop && !is_full_frame(*kept.crop)) records.crops.insert_or_assign(photo, *kept.crop);
  }
}

SidecarRecords records_copy(const FolderLoad& load) {
  return SidecarRecords{load.folder,        load.id,           load.files,
                        load.records.metas, load.records.develop, load.records.crops,
                        load.records.xmp_pending, load.records.json_stamp, {}, load.records.others,
                        load.records.xmp, {}, false, {}, load.records.unwritten};
}

// What the folder's background work starts from: the displayed list with a
// thumbnail queue filled by it, and the EXIF scan's list.
void make_folder_work(FolderLoad& load) {
  load.visible = displayed_photos(load.files, load.records.metas, {}, load.rules, nullptr);
  std::vector<std::pair<size_t, std::string>> items;
  items.reserve(load.visible.size());
  for (size_t i = 0; i < load.visible.size(); ++i) items.emplace_back(i, load.visible[i]);
  load.thumbnails.queue = std::make_shared<WorkQueue>();
  load.thumbnails.queue->refill(std::move(items));
  load.exif_files = load.files;
}

// The window asks for its current photo's preview (the list's first) in the
// frame that takes the read in. Asked here, before the workers start, its
// decode has a processor from the start (one worker leaves it one, as the
// frames then go on doing) and, when the cache has no thumbnail of that
// photo, makes it too: the photo waits aside meanwhile, and no worker decodes
// the file a second time.
void start_first_preview(FolderLoad& load, const Sender<DecodeResult>& previews) {
  if (load.visible.empty()) return;
  const std::string& first = load.visible.front();
  WorkQueue& queue = *load.thumbnails.queue;
  queue.set_decode_limit(kDecodeWorkers - 1);
  if (thumbnail_from_preview_wanted(first)) queue.set_aside(first);
  start_preview_job(previews, first, load.thumbnails.queue);
  load.preview_started = first;
}

void start_thumbnails(FolderThumbnails& thumbnails) {
  auto [tx, rx] = channel<DecodeResult>();
  thumbnails.rx = std::move(rx);
  thumbnails.workers = start_decode_workers(thumbnails.queue, tx);
}

}  // namespace

FolderThumbnails& FolderThumbnails::operator=(FolderThumbnails&& o) noexcept {
  if (this != &o) {
    if (queue) queue->shutdown();
    queue = std::move(o.queue);
    rx = std::move(o.rx);
    workers = o.workers;
  }
  return *this;
}

FolderThumbnails::~FolderThumbnails() {
  if (queue) queue->shutdown();
}

FolderRecords read_folder_records(const std::string& folder, const std::vector<std::string>& files,
                                  const std::atomic<bool>& cancel, const FolderReadHook& hook) {
  FolderRecords records;
  // The XMP sidecars do not need the JSON records until they are merged: the
  // JSON sidecar is read as item 0 of the same loop, beside them. That item
  // waits for nothing of the pool while it holds the lock.
  std::vector<std::optional<XmpSidecar>> sidecars(files.size());
  std::vector<char> oversized(files.size(), 0);
  std::vector<std::optional<PhotoIdentity>> identities(files.size());
  vt::parallel_for(size_t(0), files.size() + 1, [&](size_t i) {
    if (i == 0) return read_json_sidecar(folder, files, records, cancel, hook);
    if (cancel.load(std::memory_order_relaxed)) return;
    bool too_large = false;
    sidecars[i - 1] = read_xmp_file(files[i - 1], &too_large);
    oversized[i - 1] = too_large;
    identities[i - 1] = photo_identity(files[i - 1]);
  });
  records.identities.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i)
    if (identities[i]) records.identities.emplace(files[i], *identities[i]);
  // Photos without a sidecar read may have one named in other letters
  // (IMG_0001.XMP), where no file of the usual name stands (one too large or
  // unreadable is still theirs): the folder is listed once for them.
  SidecarNames& names = records.xmp.names;
  if (std::find(sidecars.begin(), sidecars.end(), std::nullopt) != sidecars.end() && !cancel.load()) {
    SidecarNames variants = sidecar_names_in(system_file_ops(), folder);
    for (size_t i = 0; i < files.size() && !variants.empty(); ++i) {
      if (sidecars[i]) continue;
      const auto it = variants.find(xmp_sidecar_path(files[i]));
      if (it == variants.end()) continue;
      bool too_large = false;
      sidecars[i] = read_xmp_file(files[i], it->second, &too_large);
      oversized[i] = too_large;
      names.insert(*it);
    }
  }
  for (size_t i = 0; i < files.size(); ++i)
    if (oversized[i]) {
      std::string sidecar = sidecar_path_of(files[i], names);  // a RAW and a JPEG of one stem share it
      if (std::find(records.oversized.begin(), records.oversized.end(), sidecar) == records.oversized.end())
        records.oversized.push_back(std::move(sidecar));
    }
  // Where a save was cut short, what stands there is this program's older
  // packet or someone's change to it: which of its values are whose cannot be
  // told, so those are read as ever, under the record.
  const XmpPending cut_short = std::move(records.xmp_pending);
  records.xmp_pending = stale_sidecars(files, cut_short, names);
  // What each sidecar holds now, and whether it changed since this program
  // wrote it (not a save cut short: someone else's newer decision).
  std::vector<char> newer(files.size(), 0);
  records.xmp.seen.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string name = pending_name(sidecar_path_of(files[i], names));
    if (!sidecars[i]) {
      records.xmp.seen.try_emplace(name, std::nullopt);
      continue;
    }
    if (records.xmp.seen.try_emplace(name, sidecars[i]->content_hash).second) {
      auto base = std::make_shared<XmpSidecar>(*sidecars[i]);
      base->crop = base->file_crop;
      records.xmp.base.emplace(name, std::move(base));
    }
    if (records.xmp.written.empty() || cut_short.contains(name)) continue;
    const auto w = records.xmp.written.find(name);
    const bool wrote = w != records.xmp.written.end();
    newer[i] = xmp_changed_elsewhere(wrote, wrote ? w->second : std::nullopt, sidecars[i]->content_hash);
  }
  // Each photo's merge depends only on its own sidecar and record; they are
  // stored in list order.
  std::vector<PhotoSidecarRead> reads(files.size());
  vt::parallel_for(size_t(0), files.size(), [&](size_t i) {
    if (!sidecars[i]) return;
    auto it = records.metas.find(files[i]);
    const ImageMeta* json_record = it == records.metas.end() ? nullptr : &it->second;
    reads[i] = merge_photo_sidecar(*sidecars[i], json_record, newer[i]);
    // Kept by the newer flag: whether the record changed by it.
    newer[i] = newer[i] && reads[i].meta && (json_record ? *json_record : ImageMeta{}) != *reads[i].meta;
    // A stale sidecar gives develop and crop only: the record is newer.
    if (!records.xmp_pending.empty() && records.xmp_pending.contains(pending_name(sidecar_path_of(files[i], names))))
      reads[i].meta.reset();
  });
  records.took_newer = std::find(newer.begin(), newer.end(), 1) != newer.end();
  // Sized once: ten thousand photos would otherwise rehash each map a dozen times.
  size_t developed = 0, cropped = 0;
  for (const PhotoSidecarRead& r : reads) {
    developed += r.develop.has_value();
    cropped += r.crop.has_value();
  }
  records.metas.reserve(records.metas.size() + files.size());
  records.develop.reserve(developed);
  records.crops.reserve(cropped);
  for (size_t i = 0; i < reads.size(); ++i) {
    const std::string& path = files[i];
    if (reads[i].meta) records.metas.insert_or_assign(path, std::move(*reads[i].meta));
    if (reads[i].develop) records.develop.insert_or_assign(path, *reads[i].develop);
    if (reads[i].crop) records.crops.insert_or_assign(path, *reads[i].crop);
  }
  take_unwritten(folder, files, records);
  return records;
}

void copy_for_saving(FolderLoad& load) {
  vt::parallel_for(0, 2, [&](int i) { (i == 0 ? load.saver_copy : load.writer_copy) = records_copy(load); });
}

std::optional<FolderLoad> load_folder(const std::string& folder, const DisplayRules& rules,
                                      const std::atomic<bool>& cancel, const FolderReadHook& hook,
                                      const std::optional<Sender<DecodeResult>>& previews) {
  FolderLoad load;
  load.folder = folder;
  load.rules = rules;
  load.id = folder_id(folder);
  // A rename cut short is finished first, so its photos are listed under their
  // real names; by one read at a time, as a cancelled read may still be at it.
  static std::mutex recovery_mutex;
  std::unique_lock recovery_lock(recovery_mutex);
  const RenameRecovery recovered = finish_interrupted_rename(system_file_ops(), folder);
  recovery_lock.unlock();
  load.rename_error = recovered.error;
  load.files = list_folder(folder);
  if (hook) hook(FolderReadStep::Listed, folder);
  if (cancel.load()) return std::nullopt;
  load.records = read_folder_records(folder, load.files, cancel, hook);
  if (cancel.load()) return std::nullopt;
  make_folder_work(load);
  if (previews) start_first_preview(load, *previews);
  // The first screen decodes while the saver's copies are made and the frame
  // loop takes the read in.
  start_thumbnails(load.thumbnails);
  copy_for_saving(load);
  return load;
}

PendingFolderLoad start_folder_load(const std::string& folder, const DisplayRules& rules,
                                    std::function<void()> wake, FolderReadHook hook,
                                    std::optional<Sender<DecodeResult>> previews) {
  auto [tx, rx] = channel<FolderLoad>();
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  // Everything the thread touches is its own copy or shared with it: it may
  // end long after the state that started it.
  const std::function<void()> body = [folder, rules, tx = std::move(tx), cancel, wake = std::move(wake),
                                      hook = std::move(hook), previews = std::move(previews)] {
    // Also when the load throws: the frame loop then finds it ended at its next look.
    struct AtEnd {
      const std::function<void()>& wake;
      ~AtEnd() {
        if (wake) wake();
        g_reads_running.fetch_sub(1);
      }
    } at_end{wake};
    if (std::optional<FolderLoad> load = load_folder(folder, rules, *cancel, hook, previews))
      tx.send(std::move(*load));
  };
  g_reads_running.fetch_add(1);
  if (!spawn_detached(body, "folder load")) run_guarded(body, "folder load");
  return PendingFolderLoad{folder, std::move(rx), std::move(cancel), {}};
}

size_t folder_reads_running() { return g_reads_running.load(); }

}  // namespace vt
