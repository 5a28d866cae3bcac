/*
 * Draws one frame of a batch window from a BatchWindow table of callbacks: the form first, then
 * the start button while no job runs, then the progress block.
 */
#include "windows/batch_window.h"

#include <imgui.h>

#include "look/sections.h"
#include "state/job_ops.h"
#include "windows/job_form_rows.h"
#include "windows/job_progress.h"

namespace vt {

void batch_window(AppState& app, const BatchScope& scope, const BatchWindow& w) {
  const bool idle = !app.job;
  ImGui::PushID(w.body_id);
  w.form(app, idle);
  ImGui::PopID();
  vspace(8.0f);
  if (idle) {
    const StartButton start = w.button(app, batch_target_count(app, scope));
    if (start_button(start.text, w.start_id, start.enabled)) w.start(app, batch_targets(app, scope));
  }
  job_progress(app);
}

}  // namespace vt
