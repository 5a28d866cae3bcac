#include "app/rename_apply.h"

#include <algorithm>
#include <unordered_map>

#include "app/app_state.h"
#include "app/catalog_ops.h"
#include "app/job_ops.h"
#include "app/sidecar_writer.h"
#include "catalog/path_order.h"
#include "catalog/photo_paths.h"
#include "transfer/rename_execute.h"
#include "transfer/rename_journal.h"

namespace vt {

namespace {

using Moves = std::vector<RenamedPhoto>;

// Every entry leaves its old key before any is stored, so a photo that takes
// another renamed photo's old name keeps its own value whatever the order. A
// value already stored under a new path is replaced.
template <class Container>
void rekey(Container& c, const Moves& moves) {
  constexpr bool is_map = requires { typename Container::mapped_type; };
  std::vector<typename Container::node_type> nodes;
  nodes.reserve(moves.size());
  for (const RenamedPhoto& m : moves) {
    auto node = c.extract(m.source);
    if (!node) continue;
    if constexpr (is_map) node.key() = m.final_path;
    else node.value() = m.final_path;
    nodes.push_back(std::move(node));
  }
  for (auto& node : nodes) {
    auto r = c.insert(std::move(node));
    if constexpr (is_map)
      if (!r.inserted) r.position->second = std::move(r.node.mapped());
  }
}

void rename_in_list(std::vector<std::string>& list, const std::unordered_map<std::string, std::string>& to) {
  for (std::string& p : list)
    if (const auto it = to.find(p); it != to.end()) p = it->second;
}

template <class Map>
void drop(Map& map, const Moves& moves) {
  for (const RenamedPhoto& m : moves) map.erase(m.source);
}

void drop_from_list(std::vector<std::string>& list, const std::unordered_map<std::string, std::string>& to) {
  std::erase_if(list, [&](const std::string& p) { return to.count(p) != 0; });
}

void carry_over(AppState& app, const Moves& moves) {
  rekey(app.metas, moves);
  rekey(app.thumb_textures, moves);
  rekey(app.thumb_errors, moves);
  rekey(app.exif, moves);
  rekey(app.develop, moves);
  rekey(app.histograms, moves);
  rekey(app.sharpness, moves);
  rekey(app.clipping, moves);
  rekey(app.develop_hi, moves);
  rekey(app.develop_lo, moves);
  rekey(app.crops, moves);
  // Bookkeeping that goes with the data above: an arrived thumbnail, an
  // automatic develop already applied, a preview known to fail, the recency
  // of a full-size develop.
  rekey(app.thumb_residency.done, moves);
  rekey(app.auto_applied, moves);
  rekey(app.failed_previews, moves);

  std::unordered_map<std::string, std::string> to;
  to.reserve(moves.size());
  for (const RenamedPhoto& m : moves) to.emplace(m.source, m.final_path);
  rename_in_list(app.develop_hi_recent, to);
  rename_in_list(app.files, to);
  // The displayed list keeps the current photo across the refresh.
  rename_in_list(app.visible, to);

  drop(app.full_images, moves);
  drop(app.small_images, moves);
  drop(app.auto_textures, moves);
  drop(app.pending_previews, moves);
  drop(app.pending_exif, moves);
  drop(app.pending_auto, moves);
  drop(app.thumb_residency.requeued, moves);
  drop_from_list(app.full_recent, to);
  drop_from_list(app.auto_recent, to);
}

}  // namespace

void execute_rename(AppState& app, FileOps& ops) {
  const std::vector<PhotoEntry> targets = batch_targets(app, app.rename_scope);
  const RenamePlan plan =
      plan_rename(ops, RenameInputs{app.rename_template, app.rename_seq_start, app.exif}, targets, app.rename_memo);
  if (plan.conflicts != 0 || plan.entries.empty()) return;
  // The sidecars must hold the latest edits, and no save may still be writing
  // under the old names while the files move.
  flush_sidecars(app);
  // A plan still in the folder belongs to a rename whose records have not
  // reached the disk yet; it is the next open's only way to carry them.
  const std::string folder = folder_of(plan.entries.front().source).value_or(".");
  if (app.sidecar_error && ops.exists(join_path(folder, kRenameJournalName))) {
    app.rename_errors = {std::string(kRenameJournalName) + " : notes du renommage précédent non enregistrées (" +
                         *app.sidecar_error + ") ; renommage non commencé"};
    return;
  }

  app.rename_errors.clear();
  RenameMoves moves = move_planned_files(ops, plan, app.files);
  app.rename_errors = std::move(moves.errors);
  if (!moves.started) return;
  carry_over(app, moves.renamed);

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
      app.rename_errors.push_back(std::string(kRenameJournalName) + " : " + st->text);
}

void execute_rename(AppState& app) { execute_rename(app, system_file_ops()); }

}  // namespace vt
