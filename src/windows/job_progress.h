#pragma once
// The progress block of the job windows.
namespace vt {

struct AppState;

// The progress block every job window draws below its options: while a job
// runs, its bar "{done} / {total}  {file}" and "Annuler"; then, job or not, the
// error count and the three newest errors.
void job_progress(AppState& app);

}  // namespace vt
