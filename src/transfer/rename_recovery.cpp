#include "transfer/rename_recovery.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "util/photo_paths.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_lock.h"
#include "sidecars/sidecar_names.h"
#include "transfer/rename_journal.h"
#include "transfer/sidecar_about.h"
#include "transfer/unique_destination.h"
#include "util/unicode.h"

namespace vt {

namespace {

// Positions in a photo's names.
enum Where : int { Old = 0, Temp = 1, New = 2, Nowhere = -1 };
using Names = std::array<std::string, 3>;

std::string quoted(const std::string& path) { return "« " + utf8_lossy(file_name_of(path)) + " »"; }

// The one name of `names` holding the file with identity `id`: the same inode
// and size, or with `by_size` (a file system that numbers its files afresh)
// the same size alone, among the names `usable` lets through. A file found
// under two names is found nowhere.
template <class Usable>
Where locate(const Names& names, const FileIdentity& id, bool by_size, Usable usable) {
  Where found = Nowhere;
  for (size_t i = 0; i < 3; ++i) {
    if (std::find(names.begin(), names.begin() + i, names[i]) != names.begin() + i || !usable(Where(i))) continue;
    const std::optional<FileIdentity> f = file_identity(names[i]);
    if (!f || !(by_size ? f->size == id.size : *f == id)) continue;
    if (found != Nowhere) return Nowhere;
    found = Where(i);
  }
  return found;
}

// Finds every file by its number first; a file not found so is then looked
// for by its size, only under names where no other file of the plan was found.
template <class Item, class Identity>
void locate_all(std::vector<Item>& items, Identity identity, bool size_at_temp_only) {
  std::unordered_set<std::string> taken;
  for (Item& it : items) {
    it.found = locate(it.names, identity(it), false, [](Where) { return true; });
    if (it.found != Nowhere) taken.insert(it.names[it.found]);
  }
  for (Item& it : items)
    if (it.found == Nowhere)
      it.found = locate(it.names, identity(it), true, [&](Where w) {
        return !taken.count(it.names[w]) && (w == Temp || !size_at_temp_only);
      });
}

struct Photo {
  const JournalEntry* entry = nullptr;
  Names names;           // full paths
  Where found = Nowhere;  // where the open found it
  Where at = Nowhere;     // where it is now
};

class Recovery {
 public:
  Recovery(FileOps& ops, const std::string& folder) : ops_(ops), folder_(folder) {}

  std::vector<std::string> problems;

  void run(const RenameJournal& journal) {
    photos_.reserve(journal.entries.size());
    for (const JournalEntry& e : journal.entries) {
      Photo& p = photos_.emplace_back();
      p.entry = &e;
      p.names = {join_path(folder_, e.old_name), join_path(folder_, e.temp_name), join_path(folder_, e.new_name)};
    }
    locate_all(photos_, [](const Photo& p) { return p.entry->photo; }, false);
    for (Photo& p : photos_) p.at = p.found;
    move_photos();
    move_sidecars();
    finish_sidecars();
    if (rekey_records(journal)) finish();
  }

 private:
  FileOps& ops_;
  const std::string& folder_;
  std::vector<Photo> photos_;

  // A photo whose new name is taken goes back first, so that its old name is
  // not given to a photo that can still go forward instead. A move back takes
  // a name and can so block the next photo: repeated until nothing changes.
  void move_photos() {
    for (bool changed = true; changed;) {
      changed = false;
      for (Photo& p : photos_)
        if (p.at == Temp && ops_.exists(p.names[New]) && !ops_.rename_new(p.names[Temp], p.names[Old])) {
          p.at = Old;
          changed = true;
        }
    }
    for (Photo& p : photos_) {
      if (p.at != Temp) continue;
      const OsStatus forward = ops_.rename_new(p.names[Temp], p.names[New]);
      if (!forward) {
        p.at = New;
        continue;
      }
      const OsStatus back = ops_.rename_new(p.names[Temp], p.names[Old]);
      if (!back) {
        p.at = Old;
        continue;
      }
      std::string why = forward->code == EEXIST && back->code == EEXIST
                            ? " : " + quoted(p.names[New]) + " et " + quoted(p.names[Old]) + " existent déjà"
                            : " (" + (forward->code != EEXIST ? forward : back)->text + ")";
      problems.push_back(quoted(p.names[Old]) + " laissé sous " + quoted(p.names[Temp]) + why);
    }
  }

  // Each sidecar goes beside its photo, else back under its old stem, else
  // stays. One may wait for another to leave the name it needs (a chain):
  // they are tried again until none moves. A sidecar rewritten since has
  // another number; only under its temporary name, which no other file uses,
  // does its size alone tell it.
  struct Sidecar {
    Names names;
    const Photo* photo;
    Where found = Nowhere;
    std::string now;  // where it is after the moves; empty: not found
  };
  std::vector<Sidecar> sidecars_;

  // The sidecar of `p` as the folder spells it, which its three names share:
  // the spelling under which one of them holds the file the plan knows (by
  // its number, else by its size), else the usual one.
  static std::string spelled_sidecar(const Photo& p, const FileIdentity& id, const SidecarNames& variants) {
    std::vector<std::string> candidates;
    for (const std::string& name : p.names) {
      candidates.push_back(xmp_sidecar_path(name));
      if (const auto it = variants.find(candidates.back()); it != variants.end()) candidates.push_back(it->second);
    }
    for (const bool by_size : {false, true})
      for (const std::string& c : candidates)
        if (const std::optional<FileIdentity> f = file_identity(c); f && (by_size ? f->size == id.size : *f == id))
          return c;
    return candidates.front();
  }

  void move_sidecars() {
    std::vector<Sidecar>& sidecars = sidecars_;
    const SidecarNames variants = xmp_case_variants(folder_);
    for (const Photo& p : photos_) {
      if (!p.entry->sidecar || p.at == Nowhere) continue;
      Sidecar& s = sidecars.emplace_back(Sidecar{{}, &p, Nowhere, {}});
      const std::string spelled = spelled_sidecar(p, *p.entry->sidecar, variants);
      for (size_t i = 0; i < 3; ++i) s.names[i] = sidecar_spelled_as(p.names[i], spelled);
    }
    locate_all(sidecars, [](const Sidecar& s) { return *s.photo->entry->sidecar; }, true);
    struct Move {
      std::string now;
      const std::string& want;
      Sidecar* sidecar;
    };
    std::vector<Move> pending;
    for (Sidecar& s : sidecars) {
      if (s.found != Nowhere) s.now = s.names[s.found];
      if (s.found != Nowhere && s.names[s.found] != s.names[s.photo->at])
        pending.push_back(Move{s.names[s.found], s.names[s.photo->at], &s});
    }
    for (bool changed = true; changed;) {
      changed = false;
      for (Move& m : pending)
        if (m.now != m.want && !ops_.rename_new(m.now, m.want)) {
          m.now = m.want;
          changed = true;
        }
    }
    for (Move& m : pending) {
      if (m.now != m.want) {
        const Names& names = m.sidecar->names;
        if (m.now == names[Temp] && !ops_.rename_new(m.now, names[Old])) m.now = names[Old];
        problems.push_back("XMP de " + quoted(m.sidecar->photo->names[m.sidecar->photo->at]) + " laissé sous " +
                           quoted(m.now));
      }
      m.sidecar->now = m.now;
    }
  }

  // What the rename does once every photo has its name, where it had not
  // been done: a sidecar that reached its new name names the photo's new
  // name (one rewritten already is not the file the plan knows, and is left
  // alone), and a photo renamed away from the photo it shares its sidecar
  // with gets its copy.
  void finish_sidecars() {
    const auto change = [](const Photo& p) {
      return NameChange(std::string(file_name_of(p.names[Old])), std::string(file_name_of(p.names[New])));
    };
    // The photos that went to their new names, by their old sidecar and their new one.
    std::unordered_map<std::string, std::vector<const Photo*>> arrived;
    for (const Photo& p : photos_)
      if (p.at == New) arrived[xmp_sidecar_path(p.names[Old]) + '\0' + xmp_sidecar_path(p.names[New])].push_back(&p);
    for (const Sidecar& s : sidecars_) {
      if (s.photo->at != New || s.now != s.names[New]) continue;
      std::vector<NameChange> moved{change(*s.photo)};
      const Names& names = s.photo->names;
      for (const Photo* p : arrived[xmp_sidecar_path(names[Old]) + '\0' + xmp_sidecar_path(names[New])])
        if (p != s.photo) moved.push_back(change(*p));
      retarget_sidecar(ops_, s.now, moved);
    }
    std::unordered_set<std::string> copied;
    const SidecarNames names = sidecar_names_in(ops_, folder_);  // the shared sidecars stayed where they were
    for (const Photo& p : photos_) {
      if (!p.entry->sidecar_copy || p.at != New) continue;
      const std::string source = sidecar_path_of(p.names[Old], names);
      const std::string dest = sidecar_spelled_as(p.names[New], source);
      const std::optional<FileIdentity> id = file_identity(source);
      if (!id || id->size != p.entry->sidecar_copy->size || ops_.exists(dest) ||
          ops_.exists(sidecar_path_of(p.names[New], names)) || !copied.insert(dest).second)
        continue;
      if (const OsStatus st = copy_sidecar_retargeted(ops_, source, dest, {change(p)}))
        problems.push_back("XMP de " + quoted(p.names[New]) + " non copié (" + st->text + ")");
    }
  }

  // The records of the folder's sidecar follow the photos. Records saved since
  // the plan was written already name the photos where they were found then.
  bool rekey_records(const RenameJournal& journal) {
    std::lock_guard lock(sidecar_lock());
    const std::string path = join_path(folder_, kSidecarJsonName);
    const bool unsaved = entry_stamp(path) == journal.records;
    std::vector<std::pair<std::string, std::string>> moves;  // file names: from, to
    for (const Photo& p : photos_) {
      if (p.at == Nowhere) continue;
      const Where base = unsaved ? Old : p.found;
      if (base != Nowhere && base != p.at)
        moves.emplace_back(std::string(file_name_of(p.names[base])), std::string(file_name_of(p.names[p.at])));
    }
    if (moves.empty()) return true;
    const std::optional<FileContent> file = read_whole_file(path);
    if (!file) return true;  // no records to carry
    std::optional<SidecarFile> doc = parse_sidecar_json(file->bytes);
    if (!doc) {
      problems.push_back("notes non déplacées, " + quoted(path) + " est illisible");
      return true;
    }
    // Every record leaves its old name before any is stored, as in the rename.
    std::vector<decltype(doc->entries)::node_type> nodes;
    for (const auto& [from, to] : moves)
      if (auto node = doc->entries.extract(from)) {
        node.key() = to;
        nodes.push_back(std::move(node));
      }
    if (nodes.empty()) return true;
    for (auto& node : nodes) {
      auto r = doc->entries.insert(std::move(node));
      if (!r.inserted) r.position->second = std::move(r.node.mapped());
    }
    if (const OsStatus st = write_file_flushed(ops_, path, sidecar_json_text(*doc))) {
      // The plan stays, so that the next open carries them again.
      problems.push_back("notes non réenregistrées (" + st->text + ")");
      return false;
    }
    return true;
  }

  void finish() {
    if (const OsStatus st = remove_rename_journal(ops_, folder_))
      problems.push_back(quoted(join_path(folder_, kRenameJournalName)) + " non supprimé (" + st->text + ")");
  }
};

std::optional<std::string> summary(const std::vector<std::string>& problems) {
  if (problems.empty()) return std::nullopt;
  std::string text = "Renommage interrompu : " + problems.front();
  if (problems.size() == 2) text += " (et 1 autre problème)";
  if (problems.size() > 2) text += " (et " + std::to_string(problems.size() - 1) + " autres problèmes)";
  return text;
}

// A plan the open does not use may still be the only record of the names of
// photos left under temporary names: it is set aside under a free name that
// nothing of the program writes or removes. Where that fails it stays.
std::string set_aside(FileOps& ops, const std::string& folder, const std::string& path, const std::string& why) {
  const std::string kept =
      unique_destination([&](const std::string& p) { return ops.exists(p); }, folder, kRenameJournalName);
  std::string text = "Renommage interrompu : plan " + quoted(path) + " " + why + ", ignoré";
  if (entry_kind(path) == EntryKind::Regular && !ops.rename_new(path, kept)) text += " et gardé sous " + quoted(kept);
  return text;
}

}  // namespace

RenamePlanBounds rename_plan_bounds(size_t folder_files) {
  constexpr uint64_t kHeadBytes = 1024, kEntryBytes = 8192, kMaxBytes = uint64_t(32) << 20;
  const uint64_t entries = 2 * uint64_t(folder_files);
  return RenamePlanBounds{entries, std::min(kMaxBytes, kHeadBytes + entries * kEntryBytes)};
}

RenameRecovery finish_interrupted_rename(FileOps& ops, const std::string& folder) {
  const std::string path = join_path(folder, kRenameJournalName);
  // A plan whose writing was cut short: no file had moved yet.
  if (const std::string temp = path + std::string(kTempSuffix); ops.exists(temp)) ops.remove_unheld(temp);
  const EntryKind kind = entry_kind(path);
  if (kind == EntryKind::None) return {};
  // Each photo of a plan is a file of the folder: a plan larger than the
  // folder could need is not read at all.
  std::vector<std::string> names;
  list_regular_files(folder, names);
  const RenamePlanBounds bounds = rename_plan_bounds(names.size());
  const std::optional<FileStamp> stamp = entry_stamp(path);
  if (kind == EntryKind::Regular && stamp && stamp->size > bounds.bytes)
    return {set_aside(ops, folder, path, "trop grand pour ce dossier")};
  std::optional<RenameJournal> journal;
  if (kind == EntryKind::Regular)
    if (const std::optional<FileContent> file = read_whole_file(path)) journal = parse_journal(file->bytes);
  if (journal && journal->entries.size() > bounds.entries)
    return {set_aside(ops, folder, path, "trop grand pour ce dossier")};
  if (!journal) return {set_aside(ops, folder, path, "illisible")};
  Recovery r(ops, folder);
  r.run(*journal);
  return {summary(r.problems)};
}

}  // namespace vt
