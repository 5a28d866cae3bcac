// The "Affichage" window: the template of the thumbnail captions.
#include <imgui.h>
#include <imgui_stdlib.h>

#include "catalog/templates.h"
#include "look/fonts.h"
#include "look/widgets.h"
#include "windows/job_form_rows.h"

namespace vt {

namespace {

void thumbnail_label_editor(std::string& thumb_label_template) {
  ImGui::SetNextItemWidth(260.0f);
  {
    FieldBg field;
    ImGui::PushFont(font_mono());
    // The template is edited in place through imgui_stdlib's std::string overload, which resizes
    // the string as the user types.
    ImGui::InputText("##thumb_label_template", &thumb_label_template);
    ImGui::PopFont();
  }
  ImGui::SameLine();
  // The "##" suffix gives the button its own ID while only "Réinitialiser" shows; clicking
  // restores kFilenameTemplate.
  if (button("Réinitialiser##thumb_label_reset")) thumb_label_template = kFilenameTemplate;
}

void thumbnail_label_variables() { variables_list(); }

}  // namespace

void display_settings_body(std::string& thumb_label_template) {
  ImGui::TextUnformatted("Libellé des vignettes :");
  thumbnail_label_editor(thumb_label_template);
  if (ImGui::CollapsingHeader("Variables disponibles")) thumbnail_label_variables();
}

}  // namespace vt
