// The progress block of the job windows: bar, cancel button and error list.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "state/app_state.h"
#include "state/job_ops.h"
#include "windows/job_progress.h"
#include "look/style.h"
#include "look/widgets.h"

namespace vt {

namespace {

void running_job(AppState& app) {
  // A zero total gives 0 instead of a division by zero, and the ratio is capped at 1, so 12 done
  // of 10 shows a full bar.
  const float fraction =
      app.job_total == 0 ? 0.0f : std::min(1.0f, float(double(app.job_done) / double(app.job_total)));
  const std::string text =
      std::to_string(app.job_done) + " / " + std::to_string(app.job_total) + "  " + app.job_file;
  {
    FieldBg track;
    ImGui::ProgressBar(fraction, ImVec2(-1.0f, 0.0f), text.c_str());  // drawn as plain text, not a format
  }
  // Cancelling only sets the job's shared flag, and only if the job has one; the bar stays until
  // app.job is cleared.
  if (button("Annuler##job_cancel") && app.job->cancel) app.job->cancel->store(true);
}

void job_errors(const AppState& app) {
  if (app.job_errors.empty()) return;
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
  label(std::to_string(app.job_errors.size()) + " erreur(s)", size::text_body, col::label_red);
  const size_t n = app.job_errors.size();
  // Lists the newest errors first, at most three: with n = 5 it shows indices 4, 3 and 2.
  for (size_t i = 0; i < std::min<size_t>(3, n); ++i) label(app.job_errors[n - 1 - i], size::text_body, col::text_muted);
}

}  // namespace

void job_progress(AppState& app) {
  if (app.job) running_job(app);
  job_errors(app);
}

}  // namespace vt
