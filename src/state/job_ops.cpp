/*
 * Links the job windows to the state: it gathers a scope's photos with copies of their records,
 * counts them without copying, plans renames through the rename form's memo, and starts transfer
 * and ingest jobs. Both starts reset the progress fields before storing the new job in app.job,
 * which the frame's intake then drains; a copy or move first writes pending sidecars to disk.
 */
#include "state/job_ops.h"

#include "state/app_state.h"
#include "state/current_photo.h"
#include "state/sidecar_save.h"
#include "platform/file_ops.h"
#include "transfer/batch_targets.h"
#include "transfer/ingest_worker.h"
#include "transfer/transfer_worker.h"

namespace vt {

// Only the Current scope passes the current photo; the other scopes leave it empty and work from
// the displayed list, the folder's files and their records.
std::vector<PhotoEntry> batch_targets(const AppState& app, BatchScope scope) {
  const TargetSource source{scope == BatchScope::Current ? current_photo(app) : std::nullopt, app.visible,
                            app.files, app.metas};
  return batch_targets(source, scope);
}

// Must agree with batch_targets without building entries: Current gives 0 or 1.
size_t batch_target_count(const AppState& app, BatchScope scope) {
  switch (scope) {
    case BatchScope::Current:
      return current_photo(app) ? 1 : 0;
    case BatchScope::Displayed:
      return app.visible.size();
    // The tagged scope counts photos of app.files whose record exists and is tagged; a file
    // without a record in app.metas is not counted.
    default: {
      size_t n = 0;
      for (const std::string& path : app.files) {
        const auto it = app.metas.find(path);
        if (it != app.metas.end() && it->second.tagged) ++n;
      }
      return n;
    }
  }
}

// The plan is made against the real file system, so existing names on disk take part in it.
RenamePlan plan_rename(AppState& app, const std::vector<PhotoEntry>& targets) {
  const RenameInputs in{app.rename_form.template_text, app.rename_form.seq_start, app.exif};
  return plan_rename(system_file_ops(), in, targets, app.rename_form.memo);
}

namespace {

void reset_progress(AppState& app, size_t total) {
  app.job_done = 0;
  app.job_total = total;
  app.job_file.clear();
  app.job_errors.clear();
}

}  // namespace

void start_transfer_job(AppState& app, TransferMode mode, std::vector<PhotoEntry> items, std::string dest_dir,
                        bool include_xmp, uint32_t max_long_edge, uint8_t jpeg_quality) {
  // The copies read the folder's sidecars: the latest edits must be on disk.
  if (mode == TransferMode::Copy || mode == TransferMode::Move) flush_sidecars(app);
  // Clearing job_errors here matters beyond the display: the intake opens an ingest's last folder
  // only when job_errors is empty, so errors of an earlier job would block it.
  reset_progress(app, items.size());
  app.job = transfer::start(mode, std::move(items), std::move(dest_dir), include_xmp, max_long_edge, jpeg_quality);
}

void start_ingest_job(AppState& app, std::vector<std::string> sources, std::string dest_root,
                      std::string subfolder_template, std::string name_template,
                      std::optional<std::string> backup_root, uint32_t seq_start) {
  reset_progress(app, sources.size());
  // The intake overwrites last_folder with each ingested photo's folder; clearing it keeps an
  // earlier ingest's folder from being opened when this one writes no photo.
  app.ingest_form.last_folder.reset();
  app.job = ingest::start(std::move(sources), std::move(dest_root), std::move(subfolder_template),
                          std::move(name_template), std::move(backup_root), seq_start);
}

}  // namespace vt
