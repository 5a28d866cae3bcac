#include "transfer/rename_execute.h"

#include <cerrno>
#include <unordered_set>

#include "catalog/folder_listing.h"
#include "util/photo_paths.h"
#include "sidecars/sidecar_json.h"
#include "transfer/rename_journal.h"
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
  bool sidecar = false;  // its sidecar went to the temporary name too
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
    if (!ops_.exists(sidecar)) return true;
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
  const std::string& to_final(const Moved& m) {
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
    }
    return m.final_path;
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
    if (claimed.insert(sidecar).second) e.sidecar = file_identity(sidecar);
  }
  return j;
}

}  // namespace

std::string rename_temp_path(const std::string& path, size_t index) {
  return with_file_name(path, rename_temp_name(index));
}

RenameMoves move_planned_files(FileOps& ops, const RenamePlan& plan) {
  RenameMoves out;
  Mover mover(ops, out);
  // Sidecar names that the photos of the rename vacate in the first phase.
  std::unordered_set<std::string> leaving;
  for (const RenamePlanEntry& e : plan.entries)
    if (!already_named(e)) leaving.insert(xmp_sidecar_path(e.source));

  std::vector<Moved> planned;
  planned.reserve(plan.entries.size());
  for (size_t i = 0; i < plan.entries.size(); ++i) {
    const RenamePlanEntry& e = plan.entries[i];
    if (!already_named(e))
      planned.push_back(Moved{e.source, rename_temp_path(e.source, i), with_file_name(e.source, e.new_name)});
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
  for (const Moved& m : moved)
    if (const std::string& at = mover.to_final(m); at != m.source) out.renamed.push_back(RenamedPhoto{m.source, at});
  return out;
}

}  // namespace vt
