#include "transfer/ingest_worker.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "catalog/exif_summary.h"
#include "util/path_order.h"
#include "util/photo_paths.h"
#include "util/plain_text.h"
#include "sidecars/records_ahead.h"
#include "catalog/templates.h"
#include "platform/folder_id.h"
#include "transfer/file_copy.h"
#include "transfer/job_launch.h"
#include "util/threads.h"
#include "util/unicode.h"

namespace vt {

namespace {

// The stem from the name template, the source's own stem when the template
// gives nothing ("photo" when it has none that is text).
std::string target_stem(const IngestJob& job, const TemplateContext& ctx) {
  const NameParts src = split_file_name(file_name_of(ctx.path));
  std::string stem = sanitize_component(expand_template(job.name_template, ctx));
  if (stem.empty()) stem = src.stem.empty() || !is_valid_utf8(src.stem) ? "photo" : std::string(src.stem);
  return stem;
}

// "{stem}.{ext}" with the source's extension exactly as it is.
std::string with_source_ext(std::string stem, const std::string& source) {
  const NameParts src = split_file_name(file_name_of(source));
  if (src.ext && !src.ext->empty() && is_valid_utf8(*src.ext)) {
    stem += '.';
    stem += *src.ext;
  }
  return stem;
}

// The files of one shot in one root: they must take one stem, so that they
// keep sharing their sidecar there.
struct ShotPlace {
  std::vector<std::string> exts;    // of its files
  std::optional<std::string> stem;  // the one its first placed copy took
};

// One shot of the job (shot_numbers): its sources, and, once its first source
// is handled, the stem and the folders all of them take.
struct Shot {
  std::vector<size_t> sources;
  size_t left = 0;  // sources not handled yet
  std::optional<std::string> stem;
  std::vector<std::string> folders;
  std::shared_ptr<ShotPlace> main, backup;  // for shots of two files or more
};

// A group holds at most this many sources, or about this many bytes of main
// copies. Its copies are written with their writeback started, then flushed
// one after the other while the next group is written, their folders once
// for the group, and none counts before that.
constexpr size_t kGroupSources = 16;
constexpr uint64_t kGroupBytes = uint64_t(256) << 20;

// Folders held open at once, besides those of the copies still being sealed:
// a job over many folders (one a day, over years) holds only its last few.
constexpr size_t kHeldFolders = 8;

// The folders the job writes into, each made and cleared of stale partial
// files the first time. A folder is swept by its identity, not by its path:
// the main and the backup root may be one folder reached by two paths, and a
// second sweep there would come upon the partial files this job is writing.
// The folders made are held open by path, so that the next copies into them
// (the sources of a day, most often) are named from there without a look-up.
struct TargetFolders {
  std::set<FolderId> swept;
  std::map<std::string, std::shared_ptr<const HeldFolder>> held;
};

// One copy of a source: written under its partial name, then placed.
struct Copy {
  std::shared_ptr<const HeldFolder> folder;  // open while the copy is
  std::shared_ptr<ShotPlace> shot;           // when other files of its shot go there too
  PartialFile file;
  std::optional<std::string> path;  // once placed
};

// A source whose copies are written but do not count yet.
struct PendingSource {
  std::string source;
  JobProgress msg;
  std::optional<Copy> main, backup;
  std::optional<std::string> error;  // the item's error text
};

// root/sub/folders, created as needed, held open.
OsStatus target_folder(FileOps& ops, TargetFolders& targets, const std::string& root,
                       const std::vector<std::string>& subfolders, std::shared_ptr<const HeldFolder>& out) {
  std::string folder = root;
  for (const std::string& sub : subfolders) folder = join_path(folder, sub);
  if (const auto it = targets.held.find(folder); it != targets.held.end()) {
    out = it->second;
    return std::nullopt;
  }
  if (OsStatus e = ops.make_dirs(folder)) return e;
  const std::optional<FolderId> id = folder_id(folder);
  if (targets.held.size() >= kHeldFolders) targets.held.clear();  // the copies in flight keep theirs
  out = targets.held.emplace(folder, std::make_shared<const HeldFolder>(ops, folder)).first->second;
  if (id && targets.swept.insert(*id).second) {
    remove_stale_partials(ops, out->folder);
    // Records a killed copy wrote ahead there must not land on these photos.
    settle_stale_records(folder);
  }
  return std::nullopt;
}

// A size-checked copy under its partial name, its data already on its way to disk.
std::optional<std::string> write_copy(FileOps& ops, TargetFolders& targets, const std::string& source,
                                      const std::string& root, const std::vector<std::string>& subfolders,
                                      const std::string& name, const std::shared_ptr<ShotPlace>& shot,
                                      std::optional<Copy>& out) {
  Copy copy;
  copy.shot = shot;
  if (OsStatus e = target_folder(ops, targets, root, subfolders, copy.folder)) return e->text;
  if (auto e = write_partial_copy(ops, source, copy.folder->folder, name, copy.file)) return e;
  ops.start_flush(copy.file.fd);
  out = std::move(copy);
  return std::nullopt;
}

// The stem and folders of a shot, from the first of its sources and the first
// EXIF summary found among them (a RAW whose summary cannot be read takes its
// JPEG's date).
void name_shot(const IngestJob& job, uint32_t seq, Shot& shot) {
  const std::string& first = job.sources[shot.sources.front()];
  ExifSummary exif;
  for (size_t i : shot.sources)
    if (!((exif = read_exif_summary(job.sources[i])) == ExifSummary{})) break;
  const TemplateContext ctx{first, &exif, seq, 0};
  shot.folders = expand_folder_names(job.subfolder_template, ctx);
  shot.stem = target_stem(job, ctx);
}

// The write half of a source: its main copy, then its backup copy.
void write_source(FileOps& ops, TargetFolders& targets, const IngestJob& job, uint32_t seq, Shot& shot,
                  PendingSource& p) {
  if (!shot.stem) name_shot(job, seq, shot);
  const std::string name = with_source_ext(*shot.stem, p.source);
  const std::vector<std::string>& folders = shot.folders;
  if ((p.error = write_copy(ops, targets, p.source, job.dest_root, folders, name, shot.main, p.main)) ||
      !job.backup_root)
    return;
  if (auto e = write_copy(ops, targets, p.source, *job.backup_root, folders, name, shot.backup, p.backup))
    p.error = backup_failure_error(*e);
}

// Removes a copy that does not count, wherever it stands.
void drop_copy(FileOps& ops, std::optional<Copy>& copy) {
  if (!copy) return;
  if (copy->path) {
    ops.remove_file(*copy->path);
  } else {
    drop_partial(ops, copy->file);
  }
  copy.reset();
}

// A failed main copy takes its backup with it; a failed backup leaves the main copy.
void fail_copy(FileOps& ops, PendingSource& p, bool is_main, const std::string& text) {
  if (is_main) {
    drop_copy(ops, p.main);
    drop_copy(ops, p.backup);
    p.error = text;
  } else {
    drop_copy(ops, p.backup);
    p.error = backup_failure_error(text);
  }
}

template <class F>
void guarded(FileOps& ops, PendingSource& p, F&& step) {
  try {
    step();
  } catch (const std::exception& e) {
    fail_copy(ops, p, true, e.what());
  } catch (...) {
    fail_copy(ops, p, true, "erreur inattendue");
  }
}

// Runs `step` on each copy of the group that still stands, main before
// backup, source after source; its error fails that copy.
template <class Step>
void each_copy(FileOps& ops, std::vector<PendingSource>& group, Step&& step) {
  for (PendingSource& p : group) {
    guarded(ops, p, [&] {
      for (const bool is_main : {true, false}) {
        std::optional<Copy>& c = is_main ? p.main : p.backup;
        if (!c) continue;
        if (std::optional<std::string> e = step(*c)) fail_copy(ops, p, is_main, *e);
      }
    });
  }
}

// Flushes the entries of each folder once for the whole group; the copies in
// a folder whose flush fails fail with it.
void flush_folders(FileOps& ops, std::vector<PendingSource>& group) {
  std::vector<std::string> folders;
  std::vector<std::pair<std::string, std::string>> failed;
  each_copy(ops, group, [&](Copy& c) -> std::optional<std::string> {
    const std::string& f = c.file.folder.path;
    if (std::find(folders.begin(), folders.end(), f) != folders.end()) return std::nullopt;
    folders.push_back(f);
    if (OsStatus e = ops.sync_folder(c.file.folder)) failed.emplace_back(f, e->text);
    return std::nullopt;
  });
  if (failed.empty()) return;
  each_copy(ops, group, [&](Copy& c) -> std::optional<std::string> {
    for (const auto& [folder, text] : failed)
      if (c.file.folder.path == folder) return text;
    return std::nullopt;
  });
}

// Places a copy under its free name. The first copy of a shot in a folder
// takes the first stem under which every file of the shot is free there; the
// others then take that stem.
PathOrError place_copy(FileOps& ops, Copy& c) {
  if (!c.shot) return place_partial(ops, c.file);
  const std::optional<std::string_view> own = split_file_name(c.file.name).ext;
  if (c.shot->stem) {
    c.file.name = with_source_ext(*c.shot->stem, c.file.name);
    return place_partial(ops, c.file);
  }
  const ShotPlace& shot = *c.shot;
  const BeforePlace whole_shot_free = [&](const std::string& dest) -> OsStatus {
    const std::string_view stem = split_file_name(file_name_of(dest)).stem;
    for (const std::string& ext : shot.exts)
      if ((!own || ext != *own) && ops.exists(with_file_name(dest, std::string(stem) + "." + ext)))
        return os_error(EEXIST);
    return std::nullopt;
  };
  PathOrError placed = place_partial(ops, c.file, whole_shot_free);
  if (placed) c.shot->stem = std::string(split_file_name(file_name_of(*placed.path)).stem);
  return placed;
}

// The other half, for a whole group: every copy flushed and closed, each
// placed under its free name in source order (main before backup), then each
// folder's entries flushed once.
void seal_group(FileOps& ops, std::vector<PendingSource>& group) {
  each_copy(ops, group, [&](Copy& c) -> std::optional<std::string> {
    if (OsStatus e = seal_partial(ops, c.file, true)) return e->text;
    return std::nullopt;
  });
  each_copy(ops, group, [&](Copy& c) -> std::optional<std::string> {
    PathOrError placed = place_copy(ops, c);
    if (!placed) return placed.error;
    c.path = *placed.path;
    return std::nullopt;
  });
  flush_folders(ops, group);
}

// Seals the group, then counts its sources in order.
void count_group(FileOps& ops, const Sender<JobProgress>& tx, std::vector<PendingSource>& group) {
  seal_group(ops, group);
  for (PendingSource& p : group) {
    if (p.error) {
      p.msg.error = item_error(shown_file_name(p.source), *p.error);
    } else if (p.main && p.main->path) {
      p.msg.path = *p.main->path;
    }
    tx.send(std::move(p.msg));
  }
  group.clear();
}

// Groups sealed and counted on a thread of their own, one at a time, while
// the worker writes the next: the disk flushes one group as the next is
// copied. Where no thread can be made, each group is sealed in place.
struct SealLine {
  std::optional<Sender<std::vector<PendingSource>>> groups;
  std::optional<Receiver<bool>> counted;
  bool busy = false;  // a group handed over is not counted yet
  // A worker leaving early still lets the group in hand finish with the
  // file operations it was given.
  ~SealLine() {
    if (busy) counted->recv();
  }
};

void start_sealing(const std::shared_ptr<FileOps>& ops, const Sender<JobProgress>& tx, SealLine& line) {
  auto [groups_tx, groups_rx] = channel<std::vector<PendingSource>>();
  auto [counted_tx, counted_rx] = channel<bool>();
  auto in = std::make_shared<Receiver<std::vector<PendingSource>>>(std::move(groups_rx));
  const bool started = spawn_detached(
      [ops, tx, in, counted_tx = counted_tx] {
        while (std::optional<std::vector<PendingSource>> group = in->recv()) {
          try {
            count_group(*ops, tx, *group);
          } catch (...) {
            // The copies still standing are whole; only their messages are lost.
          }
          counted_tx.send(true);
        }
      },
      "ingest flush");
  if (started) {
    line.groups = std::move(groups_tx);
    line.counted = std::move(counted_rx);
  }
}

void wait_counted(SealLine& line) {
  if (line.busy) line.counted->recv();
  line.busy = false;
}

void hand_group(FileOps& ops, const Sender<JobProgress>& tx, SealLine& line, std::vector<PendingSource>& group) {
  if (group.empty()) return;
  if (!line.groups) {
    count_group(ops, tx, group);
    return;
  }
  wait_counted(line);
  line.busy = line.groups->send(std::move(group));
  group.clear();
}

}  // namespace

void ingest_worker(FileOps& ops, IngestJob job) {
  // Not owned: the worker waits for its sealing thread before it returns.
  ingest_worker(std::shared_ptr<FileOps>(std::shared_ptr<FileOps>(), &ops), std::move(job));
}

void ingest_worker(std::shared_ptr<FileOps> shared_ops, IngestJob job) {
  FileOps& ops = *shared_ops;
  const size_t total = job.sources.size();
  size_t handled = 0;
  TargetFolders targets;
  SealLine line;
  start_sealing(shared_ops, job.progress_tx, line);
  std::vector<PendingSource> group;
  uint64_t group_bytes = 0;
  const std::vector<size_t> shot_of = shot_numbers(job.sources);
  std::vector<Shot> shots;
  for (size_t i = 0; i < total; ++i) {
    if (shot_of[i] == shots.size()) shots.emplace_back();
    Shot& shot = shots[shot_of[i]];
    shot.sources.push_back(i);
    ++shot.left;
  }
  for (Shot& shot : shots) {
    if (shot.sources.size() < 2) continue;
    ShotPlace place;
    for (size_t i : shot.sources)
      if (const auto ext = split_file_name(file_name_of(job.sources[i])).ext; ext && !ext->empty() && is_valid_utf8(*ext))
        place.exts.emplace_back(*ext);
    shot.main = std::make_shared<ShotPlace>(place);
    shot.backup = std::make_shared<ShotPlace>(std::move(place));
  }
  for (size_t i = 0; i < total; ++i) {
    if (job.cancel && job.cancel->load()) break;
    // A shot's number: the next one after the previous shot's.
    const uint64_t seq =
        std::min<uint64_t>(uint64_t(job.seq_start) + shot_of[i], std::numeric_limits<uint32_t>::max());
    Shot& shot = shots[shot_of[i]];
    PendingSource& p = group.emplace_back();
    p.source = job.sources[i];
    p.msg.name = text_file_name(p.source);
    p.msg.index = ++handled;
    p.msg.total = total;
    guarded(ops, p, [&] { write_source(ops, targets, job, uint32_t(seq), shot, p); });
    if (--shot.left == 0) shot = Shot{};
    if (p.main) group_bytes += p.main->file.size;
    if (group.size() >= kGroupSources || group_bytes >= kGroupBytes) {
      hand_group(ops, job.progress_tx, line, group);
      group_bytes = 0;
    }
  }
  hand_group(ops, job.progress_tx, line, group);
  wait_counted(line);
  send_job_end(job.progress_tx, handled, total);
}

namespace ingest {

RunningJob start(std::vector<std::string> sources, std::string dest_root, std::string subfolder_template,
                 std::string name_template, std::optional<std::string> backup_root, uint32_t seq_start,
                 std::shared_ptr<FileOps> ops) {
  const size_t total = sources.size();
  IngestJob job;
  std::stable_sort(sources.begin(), sources.end(), path_less);
  job.sources = std::move(sources);
  job.dest_root = std::move(dest_root);
  job.subfolder_template = std::string(trim_white_space(subfolder_template));
  job.name_template = std::string(trim_white_space(name_template));
  job.backup_root = std::move(backup_root);
  job.seq_start = seq_start;
  return launch_worker(TransferMode::Ingest, total, std::move(job), std::move(ops),
                       [](std::shared_ptr<FileOps> o, IngestJob j) { ingest_worker(std::move(o), std::move(j)); });
}

}  // namespace ingest

}  // namespace vt
