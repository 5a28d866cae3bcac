#include "transfer/rename_execute.h"

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>

#include "catalog/folder_listing.h"
#include "util/photo_paths.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_names.h"
#include "sidecars/xmp_pending.h"
#include "transfer/rename_journal.h"
#include "transfer/sidecar_about.h"
#include "util/unicode.h"

namespace vt {

namespace {

// The name an error line starts with: empty when it is not text.
std::string line_name(const std::string& path) {
  const std::string_view name = file_name_of(path);
  return is_valid_utf8(name) ? std::string(name) : std::string();
}

std::string quoted_name(const std::string& path) { return "« " + utf8_lossy(file_name_of(path)) + " »"; }

bool already_named(const RenamePlanEntry& e) {
  const std::string_view name = file_name_of(e.source);
  return is_valid_utf8(name) && name == e.new_name;
}

struct Moved {
  std::string source, temp, final_path;
  std::string xmp;       // its sidecar, spelled as the folder has it (the usual name when it has none)
  bool copy = false;     // its sidecar stays with a photo that keeps its name
  bool sidecar = false;  // its sidecar went to the temporary name too
  bool sidecar_final = false;  // and then to the final one
};

class Mover {
 public:
  Mover(FileOps& ops, RenameMoves& out, const SidecarNames& names) : ops_(ops), out_(out), names_(names) {}

  // The sidecar a photo has before the moves, or the usual name.
  std::string sidecar_of(const std::string& photo) const { return sidecar_path_of(photo, names_); }

  void error(const std::string& photo, std::string text) { out_.errors.push_back(line_name(photo) + " : " + text); }

  // Phase 1 for one photo; false when the photo itself could not move.
  bool to_temp(Moved& m, const std::unordered_set<std::string>& leaving) {
    if (const OsStatus st = ops_.rename_new(m.source, m.temp)) {
      error(m.source, st->text);
      return false;
    }
    if (m.copy || !ops_.exists(m.xmp)) return true;
    // A sidecar of the new stem held by a photo outside the rename stays its
    // own, whichever its spelling.
    const auto held = [&](const std::string& p) { return !leaving.count(p) && ops_.exists(p); };
    const std::string dest = sidecar_spelled_as(m.final_path, m.xmp), standing = sidecar_of(m.final_path);
    if (held(dest) || held(standing)) {
      error(m.source, "XMP laissé sous son ancien nom, " + quoted_name(held(dest) ? dest : standing) + " existe déjà");
    } else if (const OsStatus st = ops_.rename_new(m.xmp, sidecar_spelled_as(m.temp, m.xmp))) {
      error(m.source, "XMP laissé sous son ancien nom (" + st->text + ")");
    } else {
      m.sidecar = true;
    }
    return true;
  }

  // Phase 2 for one photo; the path it lives at afterwards. When it can go
  // neither forward nor back, it stays under its temporary name; if its old
  // name is now another file's, that path is where the state must follow it,
  // and its sidecar stays beside it rather than by that other file.
  const std::string& to_final(Moved& m) {
    const std::string temp_xmp = sidecar_spelled_as(m.temp, m.xmp);
    if (const OsStatus st = ops_.rename_new(m.temp, m.final_path)) {
      std::string text = st->text;
      const OsStatus back = ops_.rename_new(m.temp, m.source);
      if (back) text += " ; photo laissée sous " + quoted_name(m.temp);
      const bool old_name_taken = back && back->code == EEXIST;
      if (m.sidecar && !old_name_taken) ops_.rename_new(temp_xmp, m.xmp);
      error(m.source, std::move(text));
      return old_name_taken ? m.temp : m.source;
    }
    if (!m.sidecar) return m.final_path;
    if (const OsStatus st = ops_.rename_new(temp_xmp, sidecar_spelled_as(m.final_path, m.xmp))) {
      if (ops_.rename_new(temp_xmp, m.xmp))
        error(m.source, "XMP laissé sous " + quoted_name(temp_xmp) + " (" + st->text + ")");
      else
        error(m.source, "XMP laissé sous son ancien nom (" + st->text + ")");
    } else {
      m.sidecar_final = true;
    }
    return m.final_path;
  }

  // Once every photo has its name: a photo renamed away from the photo it
  // shares its sidecar with gets a copy of it (once for all the photos of its
  // new stem), and a sidecar at its new name names the photo's new name.
  void finish_sidecars(const std::vector<const Moved*>& renamed) {
    // The renamed photos by their old sidecar: they are the ones named in it.
    std::unordered_map<std::string, std::vector<NameChange>> by_sidecar;
    for (const Moved* m : renamed)
      by_sidecar[m->xmp].emplace_back(file_name_of(m->source), file_name_of(m->final_path));
    std::unordered_set<std::string> copied;
    for (const Moved* m : renamed) {
      const std::string& source = m->xmp;
      const std::string dest = sidecar_spelled_as(m->final_path, source);
      std::vector<NameChange> moved = by_sidecar[source];
      const auto self = std::find_if(moved.begin(), moved.end(),
                                     [&](const NameChange& c) { return c.first == file_name_of(m->source); });
      std::rotate(moved.begin(), self, self + 1);  // named for this photo when it names the one that stays
      if (m->sidecar_final) {
        if (const std::optional<RetargetHashes> h = retarget_sidecar(ops_, dest, moved))
          out_.sidecars.push_back(SidecarRenamed{pending_name(source), pending_name(dest), h->was, h->now, false});
      } else if (m->copy && ops_.exists(source) && copied.insert(dest).second) {
        // A sidecar of the new stem in other letters is another photo's: no second one beside it.
        RetargetHashes h;
        if (const std::string standing = sidecar_of(m->final_path); standing != dest && ops_.exists(standing)) {
          error(m->source, "XMP non copié, " + quoted_name(standing) + " existe déjà");
        } else if (const OsStatus st = copy_sidecar_retargeted(ops_, source, dest, moved, &h)) {
          if (st->code == EEXIST)
            error(m->source, "XMP non copié, " + quoted_name(dest) + " existe déjà");
          else
            error(m->source, "XMP non copié (" + st->text + ")");
        } else {
          out_.sidecars.push_back(SidecarRenamed{pending_name(source), pending_name(dest), h.was, h.now, true});
        }
      }
    }
  }

 private:
  FileOps& ops_;
  RenameMoves& out_;
  const SidecarNames& names_;
};

// What the next open needs to finish the moves: each photo that will go to its
// temporary name, and the sidecar that goes with it (a sidecar shared by two
// photos goes with the first). A photo whose temporary name is taken does not
// move, so it is left out.
RenameJournal journal_of(const FileOps& ops, const std::string& folder, const std::vector<Moved>& planned) {
  RenameJournal j;
  j.records = entry_stamp(join_path(folder, kSidecarJsonName));
  std::unordered_set<std::string> claimed;
  for (const Moved& m : planned) {
    const std::optional<FileIdentity> photo = file_identity(m.source);
    if (!photo || ops.exists(m.temp)) continue;
    JournalEntry& e = j.entries.emplace_back();
    e.old_name = file_name_of(m.source);
    e.temp_name = file_name_of(m.temp);
    e.new_name = file_name_of(m.final_path);
    e.photo = *photo;
    if (m.copy)
      e.sidecar_copy = file_identity(m.xmp);
    else if (claimed.insert(m.xmp).second)
      e.sidecar = file_identity(m.xmp);
  }
  return j;
}

}  // namespace

std::string rename_temp_path(const std::string& path, size_t index) {
  return with_file_name(path, rename_temp_name(index));
}

RenameMoves move_planned_files(FileOps& ops, const RenamePlan& plan, const std::vector<std::string>& folder_photos) {
  RenameMoves out;
  const std::string folder = plan.entries.empty() ? "." : folder_of(plan.entries.front().source).value_or(".");
  const SidecarNames names = plan.entries.empty() ? SidecarNames{} : sidecar_names_in(ops, folder);
  Mover mover(ops, out, names);
  std::unordered_set<std::string> moving;
  for (const RenamePlanEntry& e : plan.entries)
    if (!already_named(e)) moving.insert(e.source);
  // Sidecars of photos that keep their names: they stay where they are.
  std::unordered_set<std::string> kept;
  for (const std::string& p : folder_photos)
    if (!moving.count(p)) kept.insert(mover.sidecar_of(p));
  for (const RenamePlanEntry& e : plan.entries)
    if (!moving.count(e.source)) kept.insert(mover.sidecar_of(e.source));
  // Sidecar names that the photos of the rename vacate in the first phase.
  std::unordered_set<std::string> leaving;
  for (const std::string& p : moving)
    if (std::string sidecar = mover.sidecar_of(p); !kept.count(sidecar)) leaving.insert(std::move(sidecar));

  std::vector<Moved> planned;
  planned.reserve(plan.entries.size());
  for (size_t i = 0; i < plan.entries.size(); ++i) {
    const RenamePlanEntry& e = plan.entries[i];
    if (moving.count(e.source)) {
      Moved& m = planned.emplace_back(
          Moved{e.source, rename_temp_path(e.source, i), with_file_name(e.source, e.new_name), mover.sidecar_of(e.source)});
      m.copy = kept.count(m.xmp) > 0;
    }
  }
  if (!planned.empty()) {
    if (const OsStatus st = write_rename_journal(ops, folder, journal_of(ops, folder, planned))) {
      out.errors.push_back(std::string(kRenameJournalName) + " : " + st->text + " ; renommage non commencé");
      return out;
    }
    out.journal = folder;
  }
  out.started = true;

  std::vector<Moved> moved;
  moved.reserve(planned.size());
  for (Moved& m : planned)
    if (mover.to_temp(m, leaving)) moved.push_back(std::move(m));
  std::vector<const Moved*> renamed;
  for (Moved& m : moved) {
    const std::string& at = mover.to_final(m);
    if (at != m.source) out.renamed.push_back(RenamedPhoto{m.source, at});
    if (at == m.final_path) renamed.push_back(&m);
  }
  mover.finish_sidecars(renamed);
  return out;
}

}  // namespace vt
