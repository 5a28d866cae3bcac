// The sidecar writer thread: applies the GUI's changes to its own copy of the
// folder's records and writes the files, one save after the other.
#include <exception>
#include <map>
#include <mutex>
#include <unordered_set>

#include "sidecars/sidecar_writer.h"
#include "util/photo_paths.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_lock.h"
#include "sidecars/sidecar_names.h"
#include "sidecars/xmp_pending.h"
#include "sidecars/xmp_writer.h"
#include "sidecars/written_since.h"
#include "util/parallel.h"

namespace vt {

namespace {

// One sidecar file and the photos whose data it receives. Photos of the same
// stem share the file: it says the newest decision of either on each field
// and names one of them (twin_decisions.h), and is removed only when none of
// them needs a packet.
struct SidecarPlan {
  std::string sidecar;
  std::vector<const std::string*> photos;  // in path order
  bool needed = false;                     // one of them needs a packet
  bool edited = false;                // one of its photos changed since the last save
  SidecarStep step;                   // what the save does with the file
  std::optional<std::string> packet;  // the file's new content; absent: the file is removed
  PendingBefore before;
  FileError error;
};

template <class Map>
const typename Map::mapped_type* find_in(const Map& map, const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

TwinData data_of(const SidecarRecords& r, const std::string& photo) {
  return {find_in(r.metas, photo), find_in(r.develop, photo), find_in(r.crops, photo), find_in(r.decided, photo)};
}

const ImageMeta kNoMeta{};
const AdjustParams kNoDevelop{};

bool needs_packet(const TwinData& d) {
  return needs_packet(d.meta ? *d.meta : kNoMeta, d.develop ? *d.develop : kNoDevelop,
                      d.crop ? std::optional<CropRect>(*d.crop) : std::nullopt);
}

std::vector<SidecarPlan> plan_sidecars(const SidecarRecords& r) {
  std::vector<SidecarPlan> plans;
  std::unordered_map<std::string, size_t> by_sidecar;
  plans.reserve(r.files.size());
  by_sidecar.reserve(r.files.size());
  for (const std::string& photo : r.files) {
    std::string sidecar = sidecar_path_of(photo, r.xmp.names);
    auto [it, fresh] = by_sidecar.try_emplace(sidecar, plans.size());
    if (fresh) plans.emplace_back().sidecar = std::move(sidecar);
    SidecarPlan& p = plans[it->second];
    p.photos.push_back(&photo);
    if (!r.edited.empty() && r.edited.count(photo)) p.edited = true;
    if (!p.needed) p.needed = needs_packet(data_of(r, photo));
  }
  return plans;
}

// The packet of a plan's sidecar; absent when none of its photos needs one.
// `base`: what the file said when last read or written here.
std::optional<std::string> packet_of(const SidecarRecords& r, const SidecarPlan& p, const XmpSidecar* base) {
  if (!p.needed) return std::nullopt;
  const std::string& writer = naming_twin(p.photos);
  if (p.photos.size() == 1) {
    const TwinData d = data_of(r, writer);
    const std::optional<CropRect> crop = d.crop ? std::optional<CropRect>(*d.crop) : std::nullopt;
    return xmp_packet_text(writer, d.meta ? *d.meta : kNoMeta, d.develop ? *d.develop : kNoDevelop, crop,
                           frame_for_packet(writer, crop));
  }
  std::vector<TwinData> twins;
  twins.reserve(p.photos.size());
  for (const std::string* photo : p.photos) twins.push_back(data_of(r, *photo));
  const SharedDecisions d = shared_decisions(twins, base);
  return xmp_packet_text(writer, d.meta, d.develop, d.crop, frame_for_packet(writer, d.crop));
}

// The sidecars a save writes: every one with the XMP flag, else those that a
// save cut short left stale and that nobody changed since. Entries of
// "xmp_pending" whose file someone changed meanwhile are dropped.
std::vector<SidecarPlan> sidecars_to_write(SidecarRecords& r, bool xmp) {
  if (!xmp && r.xmp_pending.empty()) return {};
  if (r.names_stale && r.folder) r.xmp.names = sidecar_names_in(system_file_ops(), *r.folder);
  r.names_stale = false;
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
// So are the "xmp_written" entries of sidecars it knows nothing of: those a
// copy or move brought here with their photos.
FileError save_json_keeping_others(SidecarRecords& r) {
  const std::string path = join_path(*r.folder, kSidecarJsonName);
  if (written_since(path, r.json_stamp)) {
    const auto known = [&](const std::string& photo) { return r.metas.count(photo) || r.dropped.count(photo); };
    auto others = std::make_shared<EntryTexts>();
    XmpPending written;
    if (const std::optional<FileContent> file = read_whole_file(path))
      sidecar_json_records(*r.folder, *file, nullptr, &written, known, *others);
    r.others = std::move(others);
    for (auto& [name, hash] : written)
      if (!r.xmp.seen.count(name)) r.xmp.written.try_emplace(name, std::move(hash));
  }
  static const EntryTexts kNone;
  FileError e = save_sidecar_json(*r.folder, r.metas, r.xmp_pending, r.xmp.written, r.others ? *r.others : kNone, r.files,
                                  r.dropped, unwritten_text(r.unwritten));
  r.json_stamp = entry_stamp(path);
  return e;
}

// What the save knows of a plan's sidecar.
SidecarHistory history_of(const XmpKnowledge& k, const SidecarPlan& p) {
  SidecarHistory h;
  const std::string name = pending_name(p.sidecar);
  if (const auto w = k.written.find(name); w != k.written.end()) h.written = w->second;
  if (const auto s = k.seen.find(name); s != k.seen.end()) {
    h.seen = true;
    h.seen_hash = s->second;
  }
  if (const auto b = k.base.find(name); b != k.base.end()) h.base = b->second;
  h.edited = p.edited;
  return h;
}

// After a save: what the sidecars now hold, where that is this program's
// doing. True when what it wrote changed.
bool note_written(XmpKnowledge& k, const std::vector<SidecarPlan>& plans) {
  bool changed = false;
  for (const SidecarPlan& p : plans) {
    if (p.error || !p.step.ours) continue;
    const std::string name = pending_name(p.sidecar);
    // What the file says now, unless it is what was seen there already.
    const auto seen = k.seen.find(name);
    if (p.step.values)
      k.base.insert_or_assign(name, p.step.values);
    else if (seen == k.seen.end() || seen->second != p.step.hash)
      k.base.erase(name);
    k.seen.insert_or_assign(name, p.step.hash);
    const auto it = k.written.find(name);
    if (p.step.hash) {
      if (it != k.written.end() && it->second == p.step.hash) continue;
      k.written.insert_or_assign(name, *p.step.hash);
      changed = true;
    } else if (it != k.written.end()) {
      k.written.erase(it);
      changed = true;
    }
  }
  return changed;
}

// The JSON sidecar, then the XMP sidecars of `plans`: before the first of them
// is replaced the JSON sidecar names those that change, and once they are
// written it no longer does (xmp_pending.h). Files whose bytes would not
// change stay untouched; what this program last wrote there is noted after
// them, in a second write of the JSON sidecar.
// The records take what another program changed and the plans keep, before
// the JSON sidecar is written.
void take_kept_values(SidecarRecords& r, const std::vector<SidecarPlan>& plans, std::vector<TakenFields>& taken) {
  for (const SidecarPlan& p : plans) {
    if (!p.step.elsewhere) continue;
    for (const std::string* photo : p.photos) {
      take_xmp_fields(r.metas[*photo], *p.step.elsewhere, p.step.taken);
      taken.push_back({*photo, p.step.elsewhere, p.step.taken});
    }
  }
}

// The crop and settings of the photos whose sidecar cannot take them go to
// ".vantelle.json"; true when that changed. With `written`, those whose
// sidecar the save wrote (or found holding its packet) leave it.
bool note_unwritten(SidecarRecords& r, const std::vector<SidecarPlan>& plans, bool written,
                    std::vector<std::string>* kept) {
  bool changed = false;
  for (const SidecarPlan& p : plans) {
    const bool cannot_take = p.step.left_alone || p.step.unreadable;
    if (written == cannot_take) continue;
    if (written && (p.error || !p.step.ours)) continue;
    for (const std::string* photo : p.photos) {
      const std::string name(file_name_of(*photo));
      if (written) {
        changed |= r.unwritten.erase(name) != 0;
        continue;
      }
      const TwinData d = data_of(r, *photo);
      UnwrittenSettings u;
      if (d.develop) u.develop = *d.develop;
      if (d.crop) u.crop = *d.crop;
      if (!u.develop && !u.crop) {
        changed |= r.unwritten.erase(name) != 0;
        continue;
      }
      const auto [it, fresh] = r.unwritten.try_emplace(name, u);
      if (fresh || it->second != u) {
        it->second = u;
        changed = true;
      }
      if (kept) kept->push_back(*photo);
    }
  }
  return changed;
}

// Entries of photos no longer in the folder are let go.
void forget_unwritten_of_others(SidecarRecords& r) {
  if (r.unwritten.empty()) return;
  std::unordered_set<std::string_view> names;
  for (const std::string& f : r.files) names.insert(file_name_of(f));
  std::erase_if(r.unwritten, [&](const auto& e) { return !names.count(e.first); });
}

void write_sidecar_files(SidecarRecords& r, bool xmp, std::vector<SidecarPlan>& plans,
                         std::vector<FileError>& errors, std::vector<TakenFields>& taken,
                         std::vector<std::string>& unwritten) {
  vt::parallel_for(size_t{0}, plans.size(), [&](size_t i) {
    SidecarPlan& p = plans[i];
    const SidecarHistory history = history_of(r.xmp, p);
    p.step = plan_xmp_sidecar(p.sidecar, packet_of(r, p, history.base.get()), history);
    if (p.step.action == SidecarAction::Write) p.packet = std::move(p.step.text);
    if (xmp && p.step.action != SidecarAction::Keep) p.before = pending_before(p.sidecar, p.packet);
  });
  take_kept_values(r, plans, taken);
  if (xmp) forget_unwritten_of_others(r);
  note_unwritten(r, plans, false, &unwritten);
  if (xmp) {
    r.xmp_pending.clear();
    for (const SidecarPlan& p : plans)
      if (p.before.noted) r.xmp_pending.emplace(pending_name(p.sidecar), p.before.was);
  }
  // Written twice, the JSON sidecar is still one file: the last write's outcome counts.
  FileError json_error;
  const auto save_json = [&] {
    if (r.folder) json_error = save_json_keeping_others(r);
  };
  save_json();
  const size_t noted = r.xmp_pending.size();
  vt::parallel_for(size_t{0}, plans.size(), [&](size_t i) {
    SidecarPlan& p = plans[i];
    if (p.step.action != SidecarAction::Keep)
      p.error = put_xmp_sidecar(p.sidecar, p.packet, nullptr, p.step.keeps_theirs);
  });
  const bool written_changed = note_written(r.xmp, plans);
  const bool unwritten_changed = note_unwritten(r, plans, true, nullptr);
  if (xmp) r.edited.clear();
  for (SidecarPlan& p : plans) {
    if (p.error)
      errors.push_back(std::move(p.error));
    else
      r.xmp_pending.erase(pending_name(p.sidecar));
  }
  if (r.xmp_pending.size() != noted || written_changed || unwritten_changed) save_json();
  if (json_error) errors.insert(errors.begin(), std::move(json_error));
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

void note_edited(SidecarRecords& records, const SidecarChanges& c) {
  for (const auto& e : c.metas) records.edited.insert(e.first);
  for (const auto& e : c.develop) records.edited.insert(e.first);
  for (const auto& e : c.crops) records.edited.insert(e.first);
}

void apply_changes(SidecarRecords& records, SidecarChanges&& c) {
  if (c.reset) records = std::move(*c.reset);
  if (c.files) {
    records.files = std::move(*c.files);
    records.names_stale = true;
  }
  note_edited(records, c);
  note_dropped(records, c.metas);
  apply_keyed(records.metas, std::move(c.metas));
  apply_keyed(records.develop, std::move(c.develop));
  apply_keyed(records.crops, std::move(c.crops));
  apply_keyed(records.decided, std::move(c.decided));
  if (!c.renamed_sidecars.empty()) carry_knowledge(records.xmp, c.renamed_sidecars);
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
  write_sidecar_files(r, xmp, plans, errors, out.taken, out.unwritten);
  out.error = summary(errors);
  for (const SidecarPlan& p : plans)
    if (p.step.left_alone) out.left_alone.push_back(p.sidecar);
  return out;
}

void forget_moved_records(const std::vector<std::string>& photos) {
  std::map<std::string, std::vector<std::string>> by_folder;
  for (const std::string& p : photos)
    if (std::optional<std::string> folder = folder_of(p)) by_folder[*folder].push_back(p);
  std::lock_guard lock(sidecar_lock());
  for (const auto& [folder, paths] : by_folder) {
    MetaMap records = load_sidecar_json(folder);
    size_t erased = 0;
    for (const std::string& p : paths) erased += records.erase(join_path(folder, file_name_of(p)));
    if (erased) save_sidecar_json(folder, records);
  }
}

void sidecar_writer(Receiver<SidecarChanges> changes, Sender<SidecarOutcome> outcomes) {
  SidecarRecords records;
  std::optional<SidecarChanges> next;
  for (;;) {
    if (!next) next = changes.recv();
    if (!next) return;
    SidecarOutcome done;
    std::vector<std::string> moved_elsewhere;
    auto take = [&](SidecarChanges&& c) {
      done.serial = c.serial;
      done.wrote |= c.write;
      done.xmp |= c.xmp;
      moved_elsewhere.insert(moved_elsewhere.end(), c.moved_elsewhere.begin(), c.moved_elsewhere.end());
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
        done.taken = std::move(w.taken);
        done.unwritten = std::move(w.unwritten);
      } catch (const std::exception& e) {
        done.error = std::string("erreur interne : ") + e.what();
      }
    }
    try {
      if (!moved_elsewhere.empty()) forget_moved_records(moved_elsewhere);
    } catch (...) {
    }
    if (!outcomes.send(std::move(done))) return;
  }
}

}  // namespace vt
