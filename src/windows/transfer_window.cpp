// The "Copier / Déplacer" window: mode, scope, destination, sidecars, start.
#include <imgui.h>

#include "windows/batch_window.h"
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
  ImGui::BeginDisabled(!enabled);
  transfer_mode_radio(app.transfer_mode);
  vspace(6.0f);
  scope_selector(app, app.transfer_scope);
  vspace(6.0f);
  destination_row(app, FolderUse::TransferDest);
  ImGui::Checkbox("Inclure les sidecars XMP##transfer_xmp", &app.transfer_include_xmp);
  ImGui::EndDisabled();
}

}  // namespace

void transfer_window(AppState& app) {
  static constexpr BatchWindow kWindow{"##transfer_body", "###transfer_start", transfer_dialog_body,
                                       transfer_start_button, start_transfer};
  batch_window(app, app.transfer_scope, kWindow);
}

}  // namespace vt
