#include "state/rename_apply.h"

#include <algorithm>
#include <unordered_map>

#include "state/app_state.h"
#include "state/displayed_list.h"
#include "state/job_ops.h"
#include "state/sidecar_save.h"
#include "util/path_order.h"
#include "util/photo_paths.h"
#include "transfer/rename_execute.h"
#include "transfer/rename_journal.h"

namespace vt {

namespace {

void carry_over(AppState& app, const std::vector<RenamedPhoto>& renamed) {
  std::vector<std::pair<std::string, std::string>> moves;
  moves.reserve(renamed.size());
  for (const RenamedPhoto& m : renamed) moves.emplace_back(m.source, m.final_path);
  rekey_photo_caches(app, moves);
  const std::unordered_map<std::string, std::string> to(moves.begin(), moves.end());
  for (std::vector<std::string>* list : {&app.files, &app.visible})  // the displayed list keeps the current photo
    for (std::string& p : *list)
      if (const auto it = to.find(p); it != to.end()) p = it->second;
}

}  // namespace

void execute_rename(AppState& app, FileOps& ops) {
  RenameForm& form = app.rename_form;
  const std::vector<PhotoEntry> targets = batch_targets(app, form.scope);
  const RenamePlan plan =
      plan_rename(ops, RenameInputs{form.template_text, form.seq_start, app.exif}, targets, form.memo);
  if (plan.conflicts != 0 || plan.entries.empty()) return;
  // The sidecars must hold the latest edits, and no save may still be writing
  // under the old names while the files move.
  flush_sidecars(app);
  // A plan still in the folder belongs to a rename whose records have not
  // reached the disk yet; it is the next open's only way to carry them.
  const std::string folder = folder_of(plan.entries.front().source).value_or(".");
  if (app.sidecar_error && ops.exists(join_path(folder, kRenameJournalName))) {
    form.errors = {std::string(kRenameJournalName) + " : notes du renommage précédent non enregistrées (" +
                         *app.sidecar_error + ") ; renommage non commencé"};
    return;
  }

  form.errors.clear();
  RenameMoves moves = move_planned_files(ops, plan, app.files);
  form.errors = std::move(moves.errors);
  if (!moves.started) return;
  carry_over(app, moves.renamed);
  sidecars_renamed(app, std::move(moves.sidecars));

  if (app.files.size() >= 2) std::sort(app.files.begin(), app.files.end(), path_less);
  app.strip_burst.reset();
  app.strip_index = 0;
  app.loupe_path.reset();
  app.sidecar_dirty = true;
  app.bursts_dirty = true;
  refresh_visible(app);
  // The records on disk name the new files before the plan goes; while they
  // cannot be saved, the plan stays for the next open.
  flush_sidecars(app);
  if (moves.journal && !app.sidecar_error)
    if (const OsStatus st = remove_rename_journal(ops, *moves.journal))
      form.errors.push_back(std::string(kRenameJournalName) + " : " + st->text);
}

void execute_rename(AppState& app) { execute_rename(app, system_file_ops()); }

}  // namespace vt
