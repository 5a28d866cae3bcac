#include "transfer/rename_execute.h"

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>

#include "catalog/folder_listing.h"
#include "util/photo_paths.h"
#include "sidecars/sidecar_json.h"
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
  bool copy = false;     // its sidecar stays with a photo that keeps its name
  bool sidecar = false;  // its sidecar went to the temporary name too
  bool sidecar_final = false;  // and then to the final one
};

class Mover {
 public:
  Mover(FileOps& ops, RenameMoves& out) : ops_(ops), out_(out) {}

  void error(const std::string& photo, std::string text) { out_.errors.push_back(line_name(photo) + " : " + text); }

  // Phase 1 for one photo; false when the photo itself could not move.
  bool to_temp(Moved& m, const std::unordered_set<std::string>& leaving) {
    if (const OsStatus st = ops_.rename_new(m.source, m.temp)) {
      error(m.source, st->text);
      return false;
    }
    const std::string sidecar = xmp_sidecar_path(m.source);
    if (m.copy || !ops_.exists(sidecar)) return true;
    // A sidecar name held by a photo outside the rename stays its own.
    const std::string dest = xmp_sidecar_path(m.final_path);
    if (!leaving.count(dest) && ops_.exists(dest)) {
      error(m.source, "XMP laissé sous son ancien nom, " + quoted_name(dest) + " existe déjà");
    } else if (const OsStatus st = ops_.rename_new(sidecar, xmp_sidecar_path(m.temp))) {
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
    const std::string temp_xmp = xmp_sidecar_path(m.temp);
    if (const OsStatus st = ops_.rename_new(m.temp, m.final_path)) {
      std::string text = st->text;
      const OsStatus back = ops_.rename_new(m.temp, m.source);
      if (back) text += " ; photo laissée sous " + quoted_name(m.temp);
      const bool old_name_taken = back && back->code == EEXIST;
      if (m.sidecar && !old_name_taken) ops_.rename_new(temp_xmp, xmp_sidecar_path(m.source));
      error(m.source, std::move(text));
      return old_name_taken ? m.temp : m.source;
    }
    if (!m.sidecar) return m.final_path;
    if (const OsStatus st = ops_.rename_new(temp_xmp, xmp_sidecar_path(m.final_path))) {
      if (ops_.rename_new(temp_xmp, xmp_sidecar_path(m.source)))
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
      by_sidecar[xmp_sidecar_path(m->source)].emplace_back(file_name_of(m->source), file_name_of(m->final_path));
    std::unordered_set<std::string> copied;
    for (const Moved* m : renamed) {
      const std::string source = xmp_sidecar_path(m->source), dest = xmp_sidecar_path(m->final_path);
      std::vector<NameChange> moved = by_sidecar[source];
      const auto self = std::find_if(moved.begin(), moved.end(),
                                     [&](const NameChange& c) { return c.first == file_name_of(m->source); });
      std::rotate(moved.begin(), self, self + 1);  // named for this photo when it names the one that stays
      if (m->sidecar_final) {
        retarget_sidecar(ops_, dest, moved);
      } else if (m->copy && ops_.exists(source) && copied.insert(dest).second) {
        if (const OsStatus st = copy_sidecar_retargeted(ops_, source, dest, moved)) {
          if (st->code == EEXIST)
            error(m->source, "XMP non copié, " + quoted_name(dest) + " existe déjà");
          else
            error(m->source, "XMP non copié (" + st->text + ")");
        }
      }
    }
  }

 private:
  FileOps& ops_;
  RenameMoves& out_;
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
    const std::string sidecar = xmp_sidecar_path(m.source);
    if (m.copy)
      e.sidecar_copy = file_identity(sidecar);
    else if (claimed.insert(sidecar).second)
      e.sidecar = file_identity(sidecar);
  }
  return j;
}

}  // namespace

std::string rename_temp_path(const std::string& path, size_t index) {
  return with_file_name(path, rename_temp_name(index));
}

RenameMoves move_planned_files(FileOps& ops, const RenamePlan& plan, const std::vector<std::string>& folder_photos) {
  RenameMoves out;
  Mover mover(ops, out);
  std::unordered_set<std::string> moving;
  for (const RenamePlanEntry& e : plan.entries)
    if (!already_named(e)) moving.insert(e.source);
  // Sidecars of photos that keep their names: they stay where they are.
  std::unordered_set<std::string> kept;
  for (const std::string& p : folder_photos)
    if (!moving.count(p)) kept.insert(xmp_sidecar_path(p));
  for (const RenamePlanEntry& e : plan.entries)
    if (!moving.count(e.source)) kept.insert(xmp_sidecar_path(e.source));
  // Sidecar names that the photos of the rename vacate in the first phase.
  std::unordered_set<std::string> leaving;
  for (const std::string& p : moving)
    if (!kept.count(xmp_sidecar_path(p))) leaving.insert(xmp_sidecar_path(p));

  std::vector<Moved> planned;
  planned.reserve(plan.entries.size());
  for (size_t i = 0; i < plan.entries.size(); ++i) {
    const RenamePlanEntry& e = plan.entries[i];
    if (moving.count(e.source)) {
      Moved& m = planned.emplace_back(Moved{e.source, rename_temp_path(e.source, i), with_file_name(e.source, e.new_name)});
      m.copy = kept.count(xmp_sidecar_path(e.source)) > 0;
    }
  }
  if (!planned.empty()) {
    const std::string folder = folder_of(planned.front().source).value_or(".");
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
