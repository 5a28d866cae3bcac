#include "transfer/ingest_worker.h"

#include <algorithm>
#include <limits>
#include <set>

#include "catalog/exif_summary.h"
#include "catalog/path_order.h"
#include "catalog/photo_paths.h"
#include "catalog/plain_text.h"
#include "catalog/templates.h"
#include "transfer/file_copy.h"
#include "transfer/job_launch.h"
#include "transfer/unique_destination.h"
#include "util/unicode.h"

namespace vt {

namespace {

// "{stem}.{ext}" from the name template, the source's own stem when the
// template gives nothing, the source's extension exactly as it is.
std::string target_name(const IngestJob& job, const TemplateContext& ctx) {
  const NameParts src = split_file_name(file_name_of(ctx.path));
  std::string stem = sanitize_component(expand_template(job.name_template, ctx));
  if (stem.empty()) stem = src.stem.empty() || !is_valid_utf8(src.stem) ? "photo" : std::string(src.stem);
  if (src.ext && !src.ext->empty() && is_valid_utf8(*src.ext)) {
    stem += '.';
    stem += *src.ext;
  }
  return stem;
}

// The folders the job writes into, each cleared of stale partial files the
// first time.
struct TargetFolders {
  std::set<std::string> swept;
};

// A flushed, size-checked copy into root/sub/folders, created as needed.
PathOrError copy_verified(FileOps& ops, TargetFolders& targets, const std::string& source, const std::string& root,
                          const std::vector<std::string>& subfolders, const std::string& name) {
  std::string folder = root;
  for (const std::string& sub : subfolders) folder = join_path(folder, sub);
  if (OsStatus e = ops.make_dirs(folder)) return PathOrError{std::nullopt, e->text};
  if (targets.swept.insert(folder).second) remove_stale_partials(ops, folder);
  return copy_new_verified(ops, source, folder, name, true);
}

// The main copy's path, or the item's error text.
PathOrError ingest_one(FileOps& ops, TargetFolders& targets, const IngestJob& job, const std::string& source,
                       uint32_t seq) {
  const ExifSummary exif = read_exif_summary(source);
  const TemplateContext ctx{source, &exif, seq, 0};
  const std::string name = target_name(job, ctx);
  const std::vector<std::string> folders = expand_folder_names(job.subfolder_template, ctx);
  PathOrError main = copy_verified(ops, targets, source, job.dest_root, folders, name);
  if (!main || !job.backup_root) return main;
  const PathOrError backup = copy_verified(ops, targets, source, *job.backup_root, folders, name);
  if (!backup) return PathOrError{std::nullopt, backup_failure_error(backup.error)};
  return main;
}

}  // namespace

void ingest_worker(FileOps& ops, IngestJob job) {
  const size_t total = job.sources.size();
  size_t handled = 0;
  TargetFolders targets;
  for (size_t i = 0; i < total; ++i) {
    if (job.cancel && job.cancel->load()) break;
    const std::string& source = job.sources[i];
    const uint64_t seq = std::min<uint64_t>(uint64_t(job.seq_start) + i, std::numeric_limits<uint32_t>::max());
    JobProgress msg;
    msg.name = text_file_name(source);
    PathOrError copy;
    try {
      copy = ingest_one(ops, targets, job, source, uint32_t(seq));
    } catch (const std::exception& e) {
      copy = PathOrError{std::nullopt, e.what()};
    } catch (...) {
      copy = PathOrError{std::nullopt, "erreur inattendue"};
    }
    if (copy) {
      msg.path = *copy.path;
    } else {
      msg.error = item_error(shown_file_name(source), copy.error);
    }
    msg.index = ++handled;
    msg.total = total;
    job.progress_tx.send(std::move(msg));
  }
  JobProgress end;
  end.index = handled;
  end.total = total;
  end.done = true;
  job.progress_tx.send(std::move(end));
}

namespace ingest {

RunningJob start(std::vector<std::string> sources, std::string dest_root, std::string subfolder_template,
                 std::string name_template, std::optional<std::string> backup_root, uint32_t seq_start,
                 FileOps& ops) {
  const size_t total = sources.size();
  IngestJob job;
  std::stable_sort(sources.begin(), sources.end(), path_less);
  job.sources = std::move(sources);
  job.dest_root = std::move(dest_root);
  job.subfolder_template = std::string(trim_white_space(subfolder_template));
  job.name_template = std::string(trim_white_space(name_template));
  job.backup_root = std::move(backup_root);
  job.seq_start = seq_start;
  return launch_worker(TransferMode::Ingest, total, std::move(job), ops, ingest_worker);
}

}  // namespace ingest

}  // namespace vt
