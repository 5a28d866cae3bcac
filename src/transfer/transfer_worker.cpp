#include "transfer/transfer_worker.h"

#include <mutex>

#include "catalog/photo_paths.h"
#include "catalog/sidecar_json.h"
#include "catalog/sidecar_lock.h"
#include "transfer/export_jpeg.h"
#include "transfer/file_copy.h"
#include "transfer/job_launch.h"
#include "transfer/unique_destination.h"
#include "util/unicode.h"

namespace vt {

namespace {

// The item's failure, or nothing when it went through.
using ItemError = std::optional<std::string>;

ItemError copy_item(FileOps& ops, const TransferJob& job, const PhotoEntry& item,
                    std::vector<PhotoEntry>& carried) {
  const std::string name = text_file_name(item.path);
  if (name.empty()) return std::string("nom de fichier invalide");
  const bool move = job.mode == TransferMode::Move;
  const PathOrError dest = copy_or_move(ops, item.path, job.dest_dir, name, move);
  if (!dest) return dest.error;
  if (job.include_xmp) {
    const std::string xmp = xmp_sidecar_path(item.path);
    if (ops.exists(xmp)) carry_sidecar(ops, xmp, xmp_sidecar_path(*dest.path), move);  // silent on failure
  }
  if (has_content(item.meta)) carried.push_back(PhotoEntry{*dest.path, item.meta});
  return std::nullopt;
}

ItemError export_item(FileOps& ops, const TransferJob& job, const PhotoEntry& item) {
  OrError<std::vector<uint8_t>> jpeg = export_photo(item.path, job.max_long_edge, job.jpeg_quality);
  if (!jpeg) return jpeg.error;
  const std::string_view stem = split_file_name(file_name_of(item.path)).stem;
  const std::string name = (stem.empty() || !is_valid_utf8(stem) ? std::string("photo") : std::string(stem)) + ".jpg";
  const PathOrError out = write_new_file(ops, job.dest_dir, name, *jpeg.value);
  if (!out) return out.error;
  return std::nullopt;
}

ItemError handle_item(FileOps& ops, const TransferJob& job, const PhotoEntry& item,
                      std::vector<PhotoEntry>& carried) {
  try {
    switch (job.mode) {
      case TransferMode::Copy:
      case TransferMode::Move: return copy_item(ops, job, item, carried);
      case TransferMode::Export: return export_item(ops, job, item);
      case TransferMode::Ingest: break;
    }
    return std::string("ingest géré par ingest::start");
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (...) {
    return std::string("erreur inattendue");
  }
}

void merge_carried(const std::string& folder, const std::vector<PhotoEntry>& carried) {
  if (carried.empty()) return;
  std::lock_guard lock(sidecar_lock());
  MetaMap records = load_sidecar_json(folder);
  for (const PhotoEntry& e : carried) records.insert_or_assign(e.path, e.meta);
  save_sidecar_json(folder, records);  // a failed write leaves the folder's file as it was
}

}  // namespace

void transfer_worker(FileOps& ops, TransferJob job) {
  const size_t total = job.items.size();
  std::vector<PhotoEntry> carried;
  size_t handled = 0;
  remove_stale_partials(ops, job.dest_dir);
  for (const PhotoEntry& item : job.items) {
    if (job.cancel && job.cancel->load()) break;
    JobProgress msg;
    msg.name = text_file_name(item.path);
    if (ItemError err = handle_item(ops, job, item, carried)) {
      msg.error = item_error(shown_file_name(item.path), *err);
    } else {
      msg.path = item.path;
    }
    msg.index = ++handled;
    msg.total = total;
    job.progress_tx.send(std::move(msg));
  }
  try {
    merge_carried(job.dest_dir, carried);
  } catch (...) {
    // Same as a failed write: the copies are made, only their records are not kept there.
  }
  JobProgress end;
  end.index = handled;
  end.total = total;
  end.done = true;
  end.carried = std::move(carried);
  job.progress_tx.send(std::move(end));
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
