// The sidecar writer thread: applies the GUI's changes to its own copy of the
// folder's records and writes the files, one save after the other.
#include <exception>

#include "app/sidecar_batch.h"
#include "catalog/photo_paths.h"
#include "catalog/sidecar_json.h"
#include "catalog/sidecar_lock.h"
#include "catalog/xmp_pending.h"
#include "catalog/xmp_writer.h"
#include "util/parallel.h"

namespace vt {

namespace {

// One sidecar file and the photo whose data it receives. Photos of the same
// stem share the file: the last one in path order that needs a packet writes
// it, and it is removed only when none of them needs one.
struct SidecarPlan {
  std::string sidecar;
  const std::string* writer = nullptr;
  const ImageMeta* meta = nullptr;
  const AdjustParams* develop = nullptr;
  std::optional<CropRect> crop;
  std::optional<std::string> packet;  // absent: the file is removed
  PendingBefore before;
  FileError error;
  bool left_alone = false;  // too large to be a sidecar: not touched
};

const ImageMeta kNoMeta{};
const AdjustParams kNoDevelop{};

template <class Map>
const typename Map::mapped_type* find_in(const Map& map, const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

std::vector<SidecarPlan> plan_sidecars(const SidecarRecords& r) {
  std::vector<SidecarPlan> plans;
  std::unordered_map<std::string, size_t> by_sidecar;
  plans.reserve(r.files.size());
  by_sidecar.reserve(r.files.size());
  for (const std::string& photo : r.files) {
    std::string sidecar = xmp_sidecar_path(photo);
    auto [it, fresh] = by_sidecar.try_emplace(sidecar, plans.size());
    if (fresh) plans.emplace_back().sidecar = std::move(sidecar);
    const ImageMeta* meta = find_in(r.metas, photo);
    const AdjustParams* develop = find_in(r.develop, photo);
    const CropRect* crop = find_in(r.crops, photo);
    std::optional<CropRect> c = crop ? std::optional<CropRect>(*crop) : std::nullopt;
    if (!needs_packet(meta ? *meta : kNoMeta, develop ? *develop : kNoDevelop, c)) continue;
    SidecarPlan& p = plans[it->second];
    p.writer = &photo;
    p.meta = meta ? meta : &kNoMeta;
    p.develop = develop ? develop : &kNoDevelop;
    p.crop = c;
  }
  return plans;
}

// The sidecars a save writes: every one with the XMP flag, else those that a
// save cut short left stale and that nobody changed since. Entries of
// "xmp_pending" whose file someone changed meanwhile are dropped.
std::vector<SidecarPlan> sidecars_to_write(SidecarRecords& r, bool xmp) {
  if (!xmp && r.xmp_pending.empty()) return {};
  std::vector<SidecarPlan> plans = plan_sidecars(r);
  if (xmp) return plans;
  std::erase_if(plans, [&](const SidecarPlan& p) {
    const auto it = r.xmp_pending.find(pending_name(p.sidecar));
    if (it == r.xmp_pending.end()) return true;
    if (still_as_noted(p.sidecar, it->second)) return false;
    r.xmp_pending.erase(it);
    return true;
  });
  return plans;
}

// The folder's JSON sidecar from the window's records, with the entries of
// photos the window has not heard of: those of photos no longer there, and
// those others wrote there since (a save between a copy's write-ahead of a
// record and its photo's message drops nothing), written back as they stand.
FileError save_json_keeping_others(SidecarRecords& r) {
  const std::string path = join_path(*r.folder, kSidecarJsonName);
  if (entry_stamp(path) != r.json_stamp) {
    const auto known = [&](const std::string& photo) { return r.metas.count(photo) || r.dropped.count(photo); };
    auto others = std::make_shared<EntryTexts>();
    if (const std::optional<FileContent> file = read_whole_file(path))
      sidecar_json_records(*r.folder, *file, nullptr, known, *others);
    r.others = std::move(others);
  }
  static const EntryTexts kNone;
  FileError e = save_sidecar_json(*r.folder, r.metas, r.xmp_pending, r.others ? *r.others : kNone, r.dropped);
  r.json_stamp = entry_stamp(path);
  return e;
}

// The JSON sidecar, then the XMP sidecars of `plans`: before the first of them
// is replaced the JSON sidecar names those that change, and once they are
// written it no longer does (xmp_pending.h). Files whose bytes would not
// change stay untouched.
void write_sidecar_files(SidecarRecords& r, bool xmp, std::vector<SidecarPlan>& plans,
                         std::vector<FileError>& errors) {
  vt::parallel_for(size_t{0}, plans.size(), [&](size_t i) {
    SidecarPlan& p = plans[i];
    if (p.writer) p.packet = xmp_packet_text(*p.writer, *p.meta, *p.develop, p.crop);
    if (xmp) p.before = pending_before(p.sidecar, p.packet);
  });
  if (xmp) {
    r.xmp_pending.clear();
    for (const SidecarPlan& p : plans)
      if (p.before.noted) r.xmp_pending.emplace(pending_name(p.sidecar), p.before.was);
  }
  const auto save_json = [&] {
    if (!r.folder) return;
    if (FileError e = save_json_keeping_others(r)) errors.push_back(std::move(e));
  };
  save_json();
  const size_t noted = r.xmp_pending.size();
  vt::parallel_for(size_t{0}, plans.size(),
                   [&](size_t i) {
                     plans[i].error = put_xmp_sidecar(plans[i].sidecar, plans[i].packet, &plans[i].left_alone);
                   });
  for (SidecarPlan& p : plans) {
    if (p.error)
      errors.push_back(std::move(p.error));
    else
      r.xmp_pending.erase(pending_name(p.sidecar));
  }
  if (r.xmp_pending.size() != noted) save_json();
}

std::optional<std::string> summary(std::vector<FileError>& errors) {
  if (errors.empty()) return std::nullopt;
  std::string text = std::move(*errors.front());
  if (errors.size() == 2) text += " (et 1 autre fichier)";
  if (errors.size() > 2) text += " (et " + std::to_string(errors.size() - 1) + " autres fichiers)";
  return text;
}

std::string folder_gone_text(const std::string& dir) {
  const size_t end = dir.find_last_not_of('/');
  const size_t slash = end == std::string::npos ? std::string::npos : dir.find_last_of('/', end);
  const std::string name = end == std::string::npos ? dir : dir.substr(slash + 1, end - slash);
  return "dossier « " + name + " » introuvable ou remplacé";
}

template <class V>
void apply_keyed(std::unordered_map<std::string, V>& map, KeyedChanges<V>&& changes) {
  for (auto& [key, value] : changes) {
    if (value)
      map.insert_or_assign(std::move(key), std::move(*value));
    else
      map.erase(key);
  }
}

}  // namespace

void note_dropped(SidecarRecords& records, const KeyedChanges<ImageMeta>& changes) {
  for (const auto& [photo, meta] : changes) {
    if (meta)
      records.dropped.erase(photo);
    else
      records.dropped.insert(photo);
  }
}

void apply_changes(SidecarRecords& records, SidecarChanges&& c) {
  if (c.reset) records = std::move(*c.reset);
  if (c.files) records.files = std::move(*c.files);
  note_dropped(records, c.metas);
  apply_keyed(records.metas, std::move(c.metas));
  apply_keyed(records.develop, std::move(c.develop));
  apply_keyed(records.crops, std::move(c.crops));
}

SidecarOutcome write_sidecars(SidecarRecords& r, bool xmp) {
  SidecarOutcome out;
  std::lock_guard lock(sidecar_lock());
  if (r.folder && (!r.folder_id || folder_id(*r.folder) != r.folder_id)) {
    // Moved away, or replaced by another folder: its photos are not there.
    out.folder_gone = true;
    out.error = folder_gone_text(*r.folder);
    return out;
  }
  std::vector<FileError> errors;
  std::vector<SidecarPlan> plans = sidecars_to_write(r, xmp);
  write_sidecar_files(r, xmp, plans, errors);
  out.error = summary(errors);
  for (const SidecarPlan& p : plans)
    if (p.left_alone) out.left_alone.push_back(p.sidecar);
  return out;
}

void sidecar_writer(Receiver<SidecarChanges> changes, Sender<SidecarOutcome> outcomes) {
  SidecarRecords records;
  std::optional<SidecarChanges> next;
  for (;;) {
    if (!next) next = changes.recv();
    if (!next) return;
    SidecarOutcome done;
    auto take = [&](SidecarChanges&& c) {
      done.serial = c.serial;
      done.wrote |= c.write;
      done.xmp |= c.xmp;
      apply_changes(records, std::move(c));
    };
    take(std::move(*next));
    next.reset();
    // Saves made while the previous one was written go out as one.
    while (std::optional<SidecarChanges> more = changes.try_recv()) {
      if (more->reset && done.wrote) {  // the old folder is written first
        next = std::move(more);
        break;
      }
      take(std::move(*more));
    }
    if (done.wrote) {
      try {
        SidecarOutcome w = write_sidecars(records, done.xmp);
        done.folder_gone = w.folder_gone;
        done.error = std::move(w.error);
        done.left_alone = std::move(w.left_alone);
      } catch (const std::exception& e) {
        done.error = std::string("erreur interne : ") + e.what();
      }
    }
    if (!outcomes.send(std::move(done))) return;
  }
}

}  // namespace vt
