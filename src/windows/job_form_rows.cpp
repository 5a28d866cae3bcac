/*
 * Rows shared by the job windows. Folder rows read the current value for a FolderUse through
 * folder_slot and change it through choose_folder. start_button appends a fixed ID to its text, so
 * the label can change from frame to frame while the button keeps its identity.
 */
#include "windows/job_form_rows.h"

#include <imgui.h>

#include "look/style.h"
#include "look/widgets.h"
#include "catalog/templates.h"
#include "util/unicode.h"
#include "look/long_text.h"
#include "state/folder_choice.h"

namespace vt {

void form_section_title(const char* text) { label(text, size::text_count, col::text_muted); }

void path_label(const std::string& path) {
  const std::string whole = utf8_lossy(path);
  // The path is elided to the width left on the row; the tooltip with the whole path appears only
  // when the path was actually shortened.
  const std::string shown = elided_path(whole, ImGui::GetContentRegionAvail().x, width_at(size::text_body));
  label(shown, size::text_body, col::text_secondary);
  if (shown != whole && ImGui::IsItemHovered()) show_tooltip(whole);
}

void folder_picker_row(AppState& app, FolderUse use) {
  // Scoped by `use`, so several picker rows in one window (ingest destination and backup) keep
  // distinct "##folder_pick" IDs.
  ImGui::PushID(static_cast<int>(use));
  const bool pick = button("Dossier cible…##folder_pick");
  ImGui::PopID();
  ImGui::SameLine();
  // The picker may change the value: read it only after the button has acted.
  if (pick) choose_folder(app, use);
  const std::optional<std::string>* value = folder_slot(app, use);
  // folder_slot may return null; a null slot and an empty optional both show the placeholder.
  if (value && *value)
    path_label(**value);
  else
    label("Aucun dossier choisi", size::text_body, col::text_muted);
}

void destination_row(AppState& app, FolderUse use) {
  ImGui::BeginGroup();
  folder_picker_row(app, use);
  ImGui::EndGroup();
}

void variable_row(const char* variable, const char* description) {
  label(variable, size::text_mono, col::text, true);
  ImGui::SameLine();
  label(description, size::text_body, col::text_muted);
}

void variables_list() {
  for (const TemplateVariable& v : template_variables()) variable_row(v.variable, v.description);
}

bool start_button(const std::string& text, const char* id, bool enabled) {
  const std::string label_id = text + id;
  ImGui::BeginDisabled(!enabled);
  const bool clicked = button(label_id.c_str());
  ImGui::EndDisabled();
  // The "&& enabled" keeps the result false even if the disabled button reports a click.
  return clicked && enabled;
}

std::string photo_count_text(const char* verb, size_t n) {
  return std::string(verb) + " " + std::to_string(n) + " photo(s)";
}

}  // namespace vt
