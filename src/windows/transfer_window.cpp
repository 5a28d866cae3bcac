// The "Copier / Déplacer" window: mode, scope, destination, sidecars, start.
#include <imgui.h>

#include "state/job_ops.h"
#include "windows/job_progress.h"
#include "windows/batch_start.h"
#include "windows/job_form_rows.h"
#include "panels/scope_selector.h"
#include "look/sections.h"

namespace vt {

namespace {

void transfer_mode_radio(TransferMode& mode) {
  if (ImGui::RadioButton("Copier##transfer_copy", mode == TransferMode::Copy)) mode = TransferMode::Copy;
  ImGui::SameLine();
  if (ImGui::RadioButton("Déplacer##transfer_move", mode == TransferMode::Move)) mode = TransferMode::Move;
}

void transfer_dialog_body(AppState& app, bool enabled) {
  TransferForm& form = app.transfer_form;
  ImGui::BeginDisabled(!enabled);
  transfer_mode_radio(form.mode);
  vspace(6.0f);
  scope_selector(app, form.scope);
  vspace(6.0f);
  destination_row(app, FolderUse::TransferDest);
  ImGui::Checkbox("Inclure les sidecars XMP##transfer_xmp", &form.include_xmp);
  ImGui::EndDisabled();
}

}  // namespace

void transfer_window(AppState& app) {
  const bool idle = !app.job;
  ImGui::PushID("##transfer_body");
  transfer_dialog_body(app, idle);
  ImGui::PopID();
  vspace(8.0f);
  if (idle) {
    const BatchScope scope = app.transfer_form.scope;
    const StartButton start = transfer_start_button(app.transfer_form, batch_target_count(app, scope));
    if (start_button(start.text, "###transfer_start", start.enabled)) start_transfer(app, batch_targets(app, scope));
  }
  job_progress(app);
}

}  // namespace vt
