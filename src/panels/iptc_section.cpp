/*
 * Draws the IPTC form. Seven labelled text fields edit the strings of app.iptc_form directly, and
 * below them come a keywords hint, a batch scope choice and an apply/clear row. Typing only
 * changes the form. Photos are written only when the apply button calls apply_iptc_form. The
 * button is enabled by iptc_apply_enabled from the form's contents and the number of photos the
 * chosen scope targets.
 */
#include "panels/iptc_section.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "state/app_state.h"
#include "state/record_edits.h"
#include "state/job_ops.h"
#include "look/style.h"
#include "look/widgets.h"
#include "panels/scope_selector.h"
#include "look/sections.h"

namespace vt {

namespace {

constexpr float kIndent = 14.0f;
constexpr float kLabelW = 70.0f, kLabelH = 18.0f;

// The caption is centred in a 70-wide column after a 14 px indent, and the input starts one item
// spacing past that column. The input's width is what remains minus a 14 px right margin, kept at
// least 1. A field of several lines gets lines × text line height plus vertical frame padding.
void iptc_field_row(const char* caption, const char* id, int lines, std::string& text) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImGuiStyle& st = ImGui::GetStyle();
  // A one-line field uses the frame height, so the caption's centre lines up with the input's
  // text.
  const float h = lines == 1 ? ImGui::GetFrameHeight()
                             : ImGui::GetTextLineHeight() * float(lines) + st.FramePadding.y * 2.0f;
  const ImVec2 cell(p.x + kIndent + kLabelW * 0.5f, p.y + h * 0.5f);
  draw_text(ImGui::GetWindowDrawList(), cell, col::text_muted, caption, size::text_small, false, Anchor::Center);
  ImGui::SetCursorScreenPos(ImVec2(p.x + kIndent + kLabelW + st.ItemSpacing.x, p.y));
  const float w = std::max(ImGui::GetContentRegionAvail().x - kIndent, 1.0f);
  FieldBg field;
  if (lines == 1) {
    ImGui::SetNextItemWidth(w);
    ImGui::InputText(id, &text);
  } else {
    ImGui::InputTextMultiline(id, &text, ImVec2(w, h));
  }
}

void keywords_hint() {
  ImGui::Indent(kIndent);
  label("Mots-clés séparés par des virgules.", size::text_body, col::text_muted);
  ImGui::Unindent(kIndent);
}

void iptc_scope_selector(AppState& app) {
  ImGui::Indent(kIndent);
  scope_selector(app, app.iptc_form.scope);
  ImGui::Unindent(kIndent);
}

void clear_form(IptcForm& form) {
  // Only the seven text fields are emptied; the chosen scope is kept.
  for (std::string* s : {&form.creator, &form.copyright, &form.headline, &form.caption, &form.keywords, &form.city,
                         &form.country})
    s->clear();
}

void iptc_apply_row(AppState& app) {
  ImGui::Indent(kIndent);
  // The target count is recomputed every frame, so it follows changes to the scope, the tags and
  // the displayed list.
  const size_t n = batch_target_count(app, app.iptc_form.scope);
  const bool enabled = iptc_apply_enabled(iptc_from_form(app.iptc_form), n);
  // Text after "###" is the widget id, so the count can change in the label while the button keeps
  // the same id.
  const std::string text = "Appliquer à " + std::to_string(n) + " photo(s)###iptc_apply";
  ImGui::BeginDisabled(!enabled);
  // The form is applied only when the click comes while enabled is true, a check made beside the
  // disabled block.
  if (button(text.c_str()) && enabled) apply_iptc_form(app);
  ImGui::EndDisabled();
  ImGui::SameLine();
  // "Vider" empties the form only; nothing already written to photos is touched.
  if (button("Vider##iptc_clear")) clear_form(app.iptc_form);
  ImGui::Unindent(kIndent);
}

}  // namespace

void iptc_section_body(AppState& app) {
  vspace(4.0f);
  IptcForm& form = app.iptc_form;
  iptc_field_row("Créateur", "##iptc_creator", 1, form.creator);
  iptc_field_row("Copyright", "##iptc_copyright", 1, form.copyright);
  iptc_field_row("Titre", "##iptc_headline", 1, form.headline);
  iptc_field_row("Légende", "##iptc_caption", 2, form.caption);
  iptc_field_row("Mots-clés", "##iptc_keywords", 1, form.keywords);
  iptc_field_row("Ville", "##iptc_city", 1, form.city);
  iptc_field_row("Pays", "##iptc_country", 1, form.country);
  keywords_hint();
  vspace(6.0f);
  iptc_scope_selector(app);
  vspace(6.0f);
  iptc_apply_row(app);
  vspace(6.0f);
}

}  // namespace vt
