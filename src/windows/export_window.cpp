// The "Exporter en JPEG" window: scope, destination, size, quality, start.
#include <imgui.h>

#include <algorithm>

#include "look/style.h"
#include "look/widgets.h"
#include "windows/batch_window.h"
#include "windows/job_form_rows.h"
#include "panels/scope_selector.h"
#include "look/sections.h"

namespace vt {

namespace {

void long_side_choice(uint32_t& long_side) {
  struct Choice {
    const char* label;
    uint32_t value;
  };
  // Each label carries a "##" suffix so the four radios get distinct IDs; the value 0 pairs with
  // "Origine".
  static constexpr Choice kChoices[] = {
      {"Origine##long_0", 0}, {"2048##long_2048", 2048}, {"1024##long_1024", 1024}, {"512##long_512", 512}};
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Côté long max :");
  for (const Choice& c : kChoices) {
    ImGui::SameLine();
    // A stored long_side matching none of the four values leaves every radio unselected until one
    // is clicked.
    if (ImGui::RadioButton(c.label, long_side == c.value)) long_side = c.value;
  }
}

void quality_slider(uint32_t& quality) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Qualité :");
  ImGui::SameLine();
  // The stored quality is clamped into 50..100 before it reaches the int slider, so a stored 30
  // shows as 50 and is written back as 50 even without a drag.
  int q = static_cast<int>(std::clamp<uint32_t>(quality, 50, 100));
  FieldBg track;
  ImGui::SliderInt("##export_quality", &q, 50, 100, "%d", ImGuiSliderFlags_AlwaysClamp);
  quality = static_cast<uint32_t>(std::clamp(q, 50, 100));
}

void export_dialog_body(AppState& app, bool enabled) {
  ExportForm& form = app.export_form;
  ImGui::BeginDisabled(!enabled);
  scope_selector(app, form.scope);
  vspace(6.0f);
  destination_row(app, FolderUse::ExportDest);
  vspace(6.0f);
  long_side_choice(form.long_side);
  uint32_t quality = form.quality;
  quality_slider(quality);
  // The narrowing to uint8_t cannot wrap, because quality_slider has already clamped the value to
  // at most 100.
  form.quality = static_cast<uint8_t>(quality);
  label("Exporte les pixels d'origine (corrections non appliquées).", size::text_body, col::text_muted);
  ImGui::EndDisabled();
}

}  // namespace

void export_window(AppState& app) {
  // The lambda captures nothing, so it converts to the plain function pointer that BatchWindow's
  // button field holds, and the table can be constexpr.
  static constexpr BatchWindow kWindow{
      "##export_body", "###export_start", export_dialog_body,
      [](const AppState& app, size_t targets) { return export_start_button(app.export_form, targets); }, start_export};
  batch_window(app, app.export_form.scope, kWindow);
}

}  // namespace vt
