// The "Copier / Déplacer" window: mode, scope, destination, sidecars, start.
#include <imgui.h>

#include "windows/batch_window.h"
#include "windows/job_form_rows.h"
#include "panels/scope_selector.h"
#include "look/sections.h"

namespace vt {

namespace {

void transfer_mode_radio(TransferMode& mode) {
  // Each radio only writes the mode when clicked; which one looks selected comes from the current
  // value.
  if (ImGui::RadioButton("Copier##transfer_copy", mode == TransferMode::Copy)) mode = TransferMode::Copy;
  ImGui::SameLine();
  if (ImGui::RadioButton("Déplacer##transfer_move", mode == TransferMode::Move)) mode = TransferMode::Move;
}

void transfer_dialog_body(AppState& app, bool enabled) {
  TransferForm& form = app.transfer_form;
  // When enabled is false, the whole form is greyed out and ignores input; BeginDisabled and
  // EndDisabled must stay paired.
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
  // The window description is built once and handed to batch_window together with the form's
  // scope. It holds the body, the start button's text, which depends on the target count, and
  // start_transfer as the action.
  static constexpr BatchWindow kWindow{
      "##transfer_body", "###transfer_start", transfer_dialog_body,
      [](const AppState& app, size_t targets) { return transfer_start_button(app.transfer_form, targets); }, start_transfer};
  batch_window(app, app.transfer_form.scope, kWindow);
}

}  // namespace vt
