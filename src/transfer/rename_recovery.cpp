#include "transfer/rename_recovery.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>

#include "catalog/path_order.h"
#include "catalog/photo_paths.h"
#include "catalog/sidecar_json.h"
#include "catalog/sidecar_lock.h"
#include "transfer/rename_journal.h"
#include "util/unicode.h"

namespace vt {

namespace {

// Positions in a photo's names.
enum Where : int { Old = 0, Temp = 1, New = 2, Nowhere = -1 };
using Names = std::array<std::string, 3>;

std::string quoted(const std::string& path) { return "« " + utf8_lossy(file_name_of(path)) + " »"; }

// The one name holding the file: the same inode and size, or else (a file
// system that numbers its files afresh) the same size alone, under any of the
// names or, with `size_at_temp_only`, under the temporary name that nothing
// else uses. A file found under two names is found nowhere.
Where locate(const Names& names, const FileIdentity& id, bool size_at_temp_only = false) {
  std::array<std::optional<FileIdentity>, 3> seen;
  for (size_t i = 0; i < 3; ++i)
    if (std::find(names.begin(), names.begin() + i, names[i]) == names.begin() + i) seen[i] = file_identity(names[i]);
  const auto only = [&](auto matches) {
    Where found = Nowhere;
    for (size_t i = 0; i < 3; ++i) {
      if (!seen[i] || !matches(Where(i), *seen[i])) continue;
      if (found != Nowhere) return std::optional<Where>(Nowhere);
      found = Where(i);
    }
    return found == Nowhere ? std::nullopt : std::optional<Where>(found);
  };
  if (auto w = only([&](Where, const FileIdentity& f) { return f == id; })) return *w;
  return only([&](Where w, const FileIdentity& f) { return f.size == id.size && (w == Temp || !size_at_temp_only); })
      .value_or(Nowhere);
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
  std::vector<std::string> stuck;

  void run(const RenameJournal& journal) {
    photos_.reserve(journal.entries.size());
    for (const JournalEntry& e : journal.entries) {
      Photo& p = photos_.emplace_back();
      p.entry = &e;
      p.names = {join_path(folder_, e.old_name), join_path(folder_, e.temp_name), join_path(folder_, e.new_name)};
      p.found = p.at = locate(p.names, e.photo);
    }
    move_photos();
    move_sidecars();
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
      stuck.push_back(p.names[Temp]);
      std::string why = forward->code == EEXIST && back->code == EEXIST
                            ? " : " + quoted(p.names[New]) + " et " + quoted(p.names[Old]) + " existent déjà"
                            : " (" + (forward->code != EEXIST ? forward : back)->text + ")";
      problems.push_back(quoted(p.names[Old]) + " laissé sous " + quoted(p.names[Temp]) + why);
    }
  }

  // Each sidecar goes beside its photo, else back under its old stem, else
  // stays. One may wait for another to leave the name it needs (a chain):
  // they are tried again until none moves.
  void move_sidecars() {
    struct Sidecar {
      Names names;
      std::string now, want;
      const Photo* photo;
    };
    std::vector<Sidecar> pending;
    for (const Photo& p : photos_) {
      if (!p.entry->sidecar || p.at == Nowhere) continue;
      Names names;
      for (size_t i = 0; i < 3; ++i) names[i] = xmp_sidecar_path(p.names[i]);
      // A sidecar rewritten since has another number; only under its temporary
      // name, used by no other file, does its size alone tell it.
      const Where at = locate(names, *p.entry->sidecar, true);
      if (at != Nowhere && names[at] != names[p.at]) pending.push_back(Sidecar{names, names[at], names[p.at], &p});
    }
    for (bool changed = true; changed;) {
      changed = false;
      for (Sidecar& s : pending)
        if (s.now != s.want && !ops_.rename_new(s.now, s.want)) {
          s.now = s.want;
          changed = true;
        }
    }
    for (Sidecar& s : pending) {
      if (s.now == s.want) continue;
      if (s.now == s.names[Temp] && !ops_.rename_new(s.now, s.names[Old])) s.now = s.names[Old];
      problems.push_back("XMP de " + quoted(s.photo->names[s.photo->at]) + " laissé sous " + quoted(s.now));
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

}  // namespace

RenameRecovery finish_interrupted_rename(FileOps& ops, const std::string& folder) {
  const std::string path = join_path(folder, kRenameJournalName);
  const EntryKind kind = entry_kind(path);
  if (kind == EntryKind::None) return {};
  std::optional<RenameJournal> journal;
  if (kind == EntryKind::Regular)
    if (const std::optional<FileContent> file = read_whole_file(path)) journal = parse_journal(file->bytes);
  if (!journal) {
    ops.remove_file(path);
    return {"Renommage interrompu : plan " + quoted(path) + " illisible, ignoré", {}};
  }
  Recovery r(ops, folder);
  r.run(*journal);
  return {summary(r.problems), std::move(r.stuck)};
}

void add_stuck_photos(std::vector<std::string>& files, const RenameRecovery& recovery) {
  if (recovery.stuck.empty()) return;
  files.insert(files.end(), recovery.stuck.begin(), recovery.stuck.end());
  std::stable_sort(files.begin(), files.end(),
                   [](const std::string& a, const std::string& b) { return path_less(a, b); });
}

}  // namespace vt
