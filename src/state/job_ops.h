#pragma once
// The file jobs as the windows use them: their targets, the rename plan, the
// start of a job with its progress fields reset, and the progress block.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "transfer/rename_plan.h"
#include "transfer/types.h"

namespace vt {

struct AppState;

// The photos of a scope with copies of their records (current-photo rule,
// displayed order, or the folder's tagged photos in path order).
std::vector<PhotoEntry> batch_targets(const AppState& app, BatchScope scope);
// How many photos batch_targets gives, without copying their records (the
// windows and the IPTC section show it every frame).
size_t batch_target_count(const AppState& app, BatchScope scope);

// The plan under the rename form's template and first counter value, memoised
// in the form's memo while its inputs are unchanged.
RenamePlan plan_rename(AppState& app, const std::vector<PhotoEntry>& targets);

// Resets job_done, job_total, job_file and job_errors, then stores the job.
// A copy or move first waits until the open folder's sidecars are on disk.
void start_transfer_job(AppState& app, TransferMode mode, std::vector<PhotoEntry> items, std::string dest_dir,
                        bool include_xmp, uint32_t max_long_edge, uint8_t jpeg_quality);
// The same for an ingest (also clears AppState.ingest_form.last_folder).
void start_ingest_job(AppState& app, std::vector<std::string> sources, std::string dest_root,
                      std::string subfolder_template, std::string name_template,
                      std::optional<std::string> backup_root, uint32_t seq_start);

}  // namespace vt
