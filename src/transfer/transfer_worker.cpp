#include "transfer/transfer_worker.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <unordered_set>

#include "util/photo_paths.h"
#include "platform/atomic_file.h"
#include "sidecars/records_ahead.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_lock.h"
#include "sidecars/sidecar_names.h"
#include "sidecars/written_since.h"
#include "sidecars/xmp_pending.h"
#include "transfer/carried_records.h"
#include "transfer/export_jpeg.h"
#include "transfer/file_copy.h"
#include "transfer/job_launch.h"
#include "transfer/source_twins.h"
#include "util/unicode.h"

namespace vt {

namespace {

// Photos whose records are written ahead together: the first group, then
// each one twice the one before, so that a job of n photos rewrites the
// destination's sidecar about log2(n / 32) times, however many records that
// file holds, while no group is much larger than what the job has done.
constexpr size_t kFirstAnnouncedPhotos = 32;

// The item's failure, or nothing when it went through.
using ItemError = std::optional<std::string>;

// What a copy or move job learns of its folders as it goes: the sidecars
// each source folder names in other letters, the photos that stay beside
// their twins' sidecars, which sidecar names the destination's files claim
// (listed when the first sidecar is carried), and what each source folder's
// ".vantelle.json" says this program last wrote in its sidecars.
struct JobSidecars {
  FolderSidecarNames names;
  SourceTwins twins;
  std::optional<SidecarClaims> claims;
  // By usual sidecar path (xmp_sidecar_path): the file names of the job's photos of that stem.
  std::unordered_map<std::string, std::vector<std::string>> stems;
  std::unordered_map<std::string, XmpPending> written;  // by source folder
};

// The job's photos by the sidecar they would share.
void list_stems(const TransferJob& job, JobSidecars& sidecars) {
  if (!job.include_xmp) return;
  for (const PhotoEntry& item : job.items) {
    std::vector<std::string>& names = sidecars.stems[xmp_sidecar_path(item.path)];
    const std::string name(file_name_of(item.path));
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
}

// The sidecar to carry with `item`, its photos listed (SidecarToCarry), or
// why the photo cannot go.
SidecarLookup carried_sidecar(const FileOps& ops, const TransferJob& job, const PhotoEntry& item,
                              JobSidecars& sidecars) {
  if (!job.include_xmp) return {};
  const std::optional<std::string> xmp = sidecar_on_disk(ops, item.path, sidecars.names);
  if (!xmp) return {};
  SidecarLookup found = sidecar_to_carry(*xmp);
  if (found.sidecar) found.sidecar->photos = sidecars.stems[xmp_sidecar_path(item.path)];
  return found;
}

// The "xmp_written" member of `folder`'s ".vantelle.json", read once for the job.
const XmpPending& written_in(JobSidecars& sidecars, const std::string& folder) {
  const auto [it, fresh] = sidecars.written.try_emplace(folder);
  if (fresh) {
    std::optional<FileContent> file;
    {
      std::lock_guard lock(sidecar_lock());
      file = read_whole_file(join_path(folder, kSidecarJsonName));
    }
    if (file) it->second = xmp_written_in(file->bytes);
  }
  return it->second;
}

// The entry `sidecar` takes in the destination's "xmp_written" at `place`:
// the one its source folder has, as carried_written brings it to the bytes
// it holds there; none where its source folder has none.
std::optional<SidecarPrint> print_of(JobSidecars& sidecars, const SidecarToCarry& sidecar, const SidecarPlace& place) {
  const XmpPending& written = written_in(sidecars, folder_of(sidecar.source).value_or("."));
  const auto it = written.find(pending_name(sidecar.source));
  if (it == written.end()) return std::nullopt;
  const std::optional<std::string> hash =
      carried_written(it->second, xmp_content_hash(sidecar.bytes), xmp_content_hash(place.bytes));
  if (!hash) return std::nullopt;
  return SidecarPrint{pending_name(place.path), *hash};
}

// A photo's record goes to its destination folder before the photo does (see
// carried_records.h). A move whose record cannot be written there does not
// take place; a copy goes on without it, as its source keeps the record.
ItemError copy_item(FileOps& ops, const TransferJob& job, const Folder& dest_dir, const PhotoEntry& item,
                    CarriedRecords& carried, JobSidecars& sidecars, JobProgress& msg) {
  const std::string name = text_file_name(item.path);
  if (name.empty()) return std::string("nom de fichier invalide");
  const bool move = job.mode == TransferMode::Move;
  const std::optional<ImageMeta> record = has_content(item.meta) ? std::optional(item.meta) : std::nullopt;
  const std::optional<PhotoIdentity> photo = record ? photo_identity_for(item.path, dest_dir.path) : std::nullopt;
  SidecarLookup found = carried_sidecar(ops, job, item, sidecars);
  if (found.error) return found.error;
  std::optional<SidecarToCarry>& sidecar = found.sidecar;
  // A photo without a record, in a group that wrote none ahead, has nothing
  // to put beside it: it takes its name without the hook's look first.
  BeforeCarry before;
  if (record || !carried.names.empty())
    before = [&](const std::string& dest, const SidecarPlace* place) -> OsStatus {
      const std::optional<SidecarPrint> print =
          record && sidecar && place ? print_of(sidecars, *sidecar, *place) : std::nullopt;
      const FileError e = prepare_record(carried, dest, record, photo, print);
      if (e && move) return OsError{EIO, *e};
      return std::nullopt;
    };
  if (sidecar) {
    if (!sidecars.claims) sidecars.claims = sidecar_claims_in(dest_dir.path);
    sidecar->shared = move && twin_stays(sidecars.twins, item.path);
  }
  static const SidecarClaims unlisted;  // no sidecar carried yet: nothing asks
  const PathOrError dest =
      copy_or_move(ops, item.path, dest_dir, name, move, before, sidecar, sidecars.claims ? *sidecars.claims : unlisted);
  if (!dest) return dest.error;
  if (sidecars.claims) sidecars.claims->insert(xmp_sidecar_path(*dest.path));
  if (move) twin_left(sidecars.twins, item.path);
  record_taken(carried, *dest.path);
  if (record) msg.carried.push_back(PhotoEntry{*dest.path, *record});
  return std::nullopt;
}

// The names the photos [first, end) of the job will take if all goes well,
// with the records of those that carry one (and their sidecars' entries, for
// sidecars that find their place free), written ahead in one go with the
// settling of the names handled so far.
void announce_group(const FileOps& ops, const TransferJob& job, const Folder& dest_dir, size_t first, size_t end,
                    CarriedRecords& carried, JobSidecars& sidecars) {
  const auto carries_record = [](const PhotoEntry& item) { return has_content(item.meta); };
  if (std::none_of(job.items.begin() + ptrdiff_t(first), job.items.begin() + ptrdiff_t(end), carries_record)) {
    settle_records(carried);
    return;
  }
  std::vector<AheadRecord> records;
  std::unordered_set<std::string> planned;
  const auto claimed = [&](const std::string& p) { return planned.count(p) > 0; };
  for (size_t i = first; i < end; ++i) {
    const PhotoEntry& item = job.items[i];
    const std::string name = text_file_name(item.path);
    if (name.empty()) continue;
    std::string dest = first_free(ops, dest_dir, name, claimed).path;
    if (carries_record(item))
      if (const std::optional<PhotoIdentity> photo = photo_identity_for(item.path, dest_dir.path)) {
        std::optional<SidecarPrint> print;
        if (const std::optional<SidecarToCarry> sidecar = carried_sidecar(ops, job, item, sidecars).sidecar) {
          const SidecarPlace free{SidecarPlace::Free, sidecar_spelled_as(dest, sidecar->source),
                                  bytes_beside(*sidecar, dest)};
          print = print_of(sidecars, *sidecar, free);
        }
        records.push_back(AheadRecord{dest, item.meta, *photo, std::move(print)});
      }
    planned.insert(std::move(dest));
  }
  advance_records(carried, records);  // a failure is met again, photo by photo, before each one is placed
}

// The photos [first, end) of a move, marked in their source folders' sidecars
// before any of them leaves (carried_records.h).
void mark_group_moving(const TransferJob& job, size_t first, size_t end, const std::string& writer) {
  std::map<std::string, std::vector<MovingPhoto>> by_folder;
  for (size_t i = first; i < end; ++i) {
    const PhotoEntry& item = job.items[i];
    const std::string source = folder_of(item.path).value_or(".");
    if (const std::optional<PhotoIdentity> photo = photo_identity_for(item.path, source))
      by_folder[source].push_back(MovingPhoto{item.path, *photo, has_content(item.meta)});
  }
  for (const auto& [folder, photos] : by_folder) mark_moving_out(folder, writer, photos);
}

// Writes ahead or settles the records; an exception counts as a failed write.
template <class Step>
void records_step(Step step) {
  try {
    step();
  } catch (...) {
  }
}

ItemError export_item(FileOps& ops, const TransferJob& job, const Folder& dest_dir, const PhotoEntry& item) {
  OrError<std::vector<uint8_t>> jpeg = export_photo(item.path, job.max_long_edge, job.jpeg_quality);
  if (!jpeg) return jpeg.error;
  const std::string_view stem = split_file_name(file_name_of(item.path)).stem;
  const std::string name = (stem.empty() || !is_valid_utf8(stem) ? std::string("photo") : std::string(stem)) + ".jpg";
  const PathOrError out = write_new_file(ops, dest_dir, name, *jpeg.value);
  if (!out) return out.error;
  return std::nullopt;
}

ItemError handle_item(FileOps& ops, const TransferJob& job, const Folder& dest_dir, const PhotoEntry& item,
                      CarriedRecords& carried, JobSidecars& sidecars, JobProgress& msg) {
  try {
    switch (job.mode) {
      case TransferMode::Copy:
      case TransferMode::Move: return copy_item(ops, job, dest_dir, item, carried, sidecars, msg);
      case TransferMode::Export: return export_item(ops, job, dest_dir, item);
      case TransferMode::Ingest: break;
    }
    return std::string("ingest géré par ingest::start");
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (...) {
    return std::string("erreur inattendue");
  }
}

}  // namespace

void transfer_worker(FileOps& ops, TransferJob job) {
  const size_t total = job.items.size();
  const bool carries = job.mode == TransferMode::Copy || job.mode == TransferMode::Move;
  const AheadWriter writer;
  CarriedRecords carried{job.dest_dir, writer.name(), {}};
  JobSidecars sidecars;
  list_stems(job, sidecars);
  size_t handled = 0;
  size_t group_end = 0, group_size = kFirstAnnouncedPhotos;
  // Every file of the job is named from the destination, held open once.
  const HeldFolder dest(ops, job.dest_dir);
  remove_stale_partials(ops, dest.folder);
  // Records a killed job wrote ahead into the destination: settled before
  // this job plans its names there.
  if (carries) records_step([&] { settle_stale_records(job.dest_dir); });
  for (const PhotoEntry& item : job.items) {
    if (job.cancel && job.cancel->load()) break;
    if (carries && handled == group_end) {
      group_end = std::min(job.items.size(), handled + group_size);
      group_size *= 2;
      records_step([&] { announce_group(ops, job, dest.folder, handled, group_end, carried, sidecars); });
      if (job.mode == TransferMode::Move)
        records_step([&] { mark_group_moving(job, handled, group_end, writer.name()); });
    }
    JobProgress msg;
    msg.name = text_file_name(item.path);
    if (ItemError err = handle_item(ops, job, dest.folder, item, carried, sidecars, msg)) {
      msg.error = item_error(shown_file_name(item.path), *err);
    } else {
      msg.path = item.path;
    }
    msg.index = ++handled;
    msg.total = total;
    job.progress_tx.send(std::move(msg));
  }
  records_step([&] { settle_records(carried); });  // a failed write leaves entries for names no photo took
  send_job_end(job.progress_tx, handled, total);
}

namespace transfer {

RunningJob start(TransferMode mode, std::vector<PhotoEntry> items, std::string dest_dir, bool include_xmp,
                 uint32_t max_long_edge, uint8_t jpeg_quality, std::shared_ptr<FileOps> ops) {
  const size_t total = items.size();
  TransferJob job;
  job.items = std::move(items);
  job.dest_dir = std::move(dest_dir);
  job.max_long_edge = max_long_edge;
  job.jpeg_quality = jpeg_quality;
  job.include_xmp = include_xmp;
  job.mode = mode;
  return launch_worker(mode, total, std::move(job), std::move(ops), transfer_worker);
}

}  // namespace transfer

}  // namespace vt
