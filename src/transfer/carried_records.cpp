#include "transfer/carried_records.h"

#include <mutex>
#include <unordered_set>
#include <utility>

#include "util/photo_paths.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_lock.h"

namespace vt {

namespace {

// One name's change: a record written for a photo, a former entry back (or
// kept, with `keep`), its mark gone either way.
struct Change {
  std::string path;
  std::optional<ImageMeta> meta;
  std::optional<PhotoIdentity> photo;  // present: written ahead for that photo
  bool keep = false;                // the entry stays as it is
  std::optional<SidecarPrint> sidecar;  // written ahead: in the mark; kept: into "xmp_written"
};

// One read-modify-write of the folder's sidecar; absent values erase. What was
// there before the job's first write of a name is remembered for settling.
FileError rewrite(CarriedRecords& carried, const std::vector<Change>& changes) {
  if (changes.empty()) return std::nullopt;
  std::lock_guard lock(sidecar_lock());
  const std::string json = join_path(carried.folder, kSidecarJsonName);
  const std::optional<FileContent> file = read_whole_file(json);
  XmpPending pending, written;
  MetaMap records = file ? sidecar_json_records(carried.folder, *file, &pending, &written) : MetaMap{};
  AheadMarks marks = file ? parse_ahead_marks(file->bytes) : AheadMarks{};
  for (const Change& c : changes) {
    const std::optional<std::string> name = relative_path(carried.folder, c.path);
    if (!name) continue;
    if (c.keep) {
      marks.erase(*name);
      if (c.sidecar) written.insert_or_assign(c.sidecar->name, c.sidecar->hash);
      continue;
    }
    const auto found = records.find(c.path);
    const std::optional<ImageMeta> old = found == records.end() ? std::nullopt : std::optional(found->second);
    const CarriedRecords::Name& n = carried.names.try_emplace(c.path, CarriedRecords::Name{old, old, {}, {}, false}).first->second;
    if (c.meta)
      records.insert_or_assign(c.path, *c.meta);
    else
      records.erase(c.path);
    if (c.photo)
      marks.insert_or_assign(*name, AheadMark{*c.photo, carried.writer, n.before, c.sidecar});
    else
      marks.erase(*name);
  }
  if (FileError e = save_sidecar_json(carried.folder, records, pending, written, ahead_marks_text(marks))) return e;
  for (const Change& c : changes) {
    if (c.keep) continue;
    CarriedRecords::Name& n = carried.names.at(c.path);
    n.now = c.meta;
    n.photo = c.photo;
    n.sidecar = c.photo ? c.sidecar : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

FileError advance_records(CarriedRecords& carried, const std::vector<AheadRecord>& next) {
  std::vector<Change> changes;
  for (const auto& [path, name] : carried.names) {
    if (name.taken) {
      if (name.photo) changes.push_back(Change{path, {}, {}, true, name.sidecar});
    } else if (name.now != name.before || name.photo) {
      changes.push_back(Change{path, name.before, {}, false});
    }
  }
  std::unordered_set<std::string> settled;
  for (const auto& [path, name] : carried.names) settled.insert(path);
  for (const AheadRecord& r : next) {
    changes.push_back(Change{r.path, r.meta, r.photo, false, r.sidecar});
    settled.erase(r.path);  // written ahead again, for another photo
  }
  // On a failure every name stays as it was, to be settled with the next
  // write; the records of `next` are then written photo by photo.
  if (FileError e = rewrite(carried, changes)) return e;
  for (const std::string& path : settled) carried.names.erase(path);
  return std::nullopt;
}

FileError prepare_record(CarriedRecords& carried, const std::string& dest, const std::optional<ImageMeta>& meta,
                         const std::optional<PhotoIdentity>& photo, const std::optional<SidecarPrint>& sidecar) {
  if (meta && !photo) return std::nullopt;  // no file to take the name: placing it fails on its own
  const auto it = carried.names.find(dest);
  if (it == carried.names.end()) return meta ? rewrite(carried, {{dest, meta, photo, false, sidecar}}) : std::nullopt;
  CarriedRecords::Name& n = it->second;
  if (meta) {
    if (n.now == meta && n.photo == photo && n.sidecar == sidecar) return std::nullopt;
    return rewrite(carried, {{dest, meta, photo, false, sidecar}});
  }
  if (n.now == n.before && !n.photo) return std::nullopt;
  return rewrite(carried, {{dest, n.before, {}, false}});
}

void record_taken(CarriedRecords& carried, const std::string& dest) {
  const auto it = carried.names.find(dest);
  if (it != carried.names.end()) it->second.taken = true;
}

FileError settle_records(CarriedRecords& carried) { return advance_records(carried, {}); }

FileError mark_moving_out(const std::string& folder, const std::string& writer, const std::vector<MovingPhoto>& photos) {
  if (photos.empty()) return std::nullopt;
  std::lock_guard lock(sidecar_lock());
  const std::optional<FileContent> file = read_whole_file(join_path(folder, kSidecarJsonName));
  XmpPending pending;
  const MetaMap records = file ? sidecar_json_records(folder, *file, &pending) : MetaMap{};
  AheadMarks marks = file ? parse_ahead_marks(file->bytes) : AheadMarks{};
  bool marked = false;
  for (const MovingPhoto& m : photos) {
    const std::optional<std::string> name = relative_path(folder, m.path);
    if (!name || (!m.has_record && !records.count(m.path))) continue;
    marks.insert_or_assign(*name, AheadMark{m.photo, writer, std::nullopt});
    marked = true;
  }
  if (!marked) return std::nullopt;
  return save_sidecar_json(folder, records, pending, ahead_marks_text(marks));
}

}  // namespace vt
