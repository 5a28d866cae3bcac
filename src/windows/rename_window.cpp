// The "Renommer par lot" window: scope, template and first counter value, the
// first new names with the plan's problems, the button, and the last errors.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "state/app_state.h"
#include "look/fonts.h"
#include "state/job_ops.h"
#include "state/rename_apply.h"
#include "windows/rename_view.h"
#include "look/style.h"
#include "look/widgets.h"
#include "windows/job_form_rows.h"
#include "panels/scope_selector.h"
#include "look/sections.h"

namespace vt {

namespace {

// Template field width in points; the seq field then takes the rest of the row with width -1.
constexpr float kTemplateWidth = 220.0f;

void rename_pattern_row(std::string& tpl, uint32_t& seq_start) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Motif :");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(kTemplateWidth);
  {
    FieldBg field;
    ImGui::PushFont(font_mono());
    ImGui::InputText("##rename_template", &tpl);
    ImGui::PopFont();
  }
  ImGui::SameLine();
  ImGui::TextUnformatted("Début seq :");
  ImGui::SameLine();
  // The stored value is clamped to 1..999999 before the cast to int, so the narrowing cannot
  // overflow. AlwaysClamp and the clamp after DragInt keep typed values in the same range.
  int v = static_cast<int>(std::clamp<uint32_t>(seq_start, 1, 999999));
  FieldBg field;
  ImGui::SetNextItemWidth(-1.0f);
  ImGui::DragInt("##rename_seq", &v, 0.25f, 1, 999999, "%d", ImGuiSliderFlags_AlwaysClamp);
  seq_start = static_cast<uint32_t>(std::clamp(v, 1, 999999));
}

void rename_preview_row(const RenamePreviewLine& line) {
  // The gap passed is ItemSpacing.x, the same spacing SameLine puts between the three labels, and
  // the width is whatever the row has left at draw time.
  const RenameLineFit fit = fit_rename_line(line, ImGui::GetContentRegionAvail().x, ImGui::GetStyle().ItemSpacing.x,
                                            width_at(size::text_body));
  // The group makes the hover test cover all three labels. The tooltip shows the full names only
  // when something was shortened.
  ImGui::BeginGroup();
  label(fit.old_name, size::text_body, col::text_secondary);
  ImGui::SameLine();
  label("→", size::text_body, col::text_muted);
  ImGui::SameLine();
  label(fit.new_name, size::text_body, line.empty ? col::label_red : col::text);
  ImGui::EndGroup();
  if (fit.shortened && ImGui::IsItemHovered()) show_tooltip(line.old_name + "\n→ " + line.new_name);
}

void rename_errors_block(const std::vector<std::string>& errors) {
  const std::optional<RenameErrorLines> e = rename_error_lines(errors);
  if (!e) return;
  vspace(4.0f);
  label(e->count, size::text_body, col::label_red);
  for (const std::string& line : e->lines) label(line, size::text_body, col::text_muted);
}

}  // namespace

void rename_window(AppState& app) {
  RenameForm& form = app.rename_form;
  scope_selector(app, form.scope);
  vspace(6.0f);
  rename_pattern_row(form.template_text, form.seq_start);
  if (ImGui::CollapsingHeader("Variables disponibles##rename_variables")) variables_list();
  vspace(6.0f);

  // Targets, plan and view are rebuilt every frame, so edits to scope, template or start value
  // show at once.
  const std::vector<PhotoEntry> targets = batch_targets(app, form.scope);
  const RenamePlan plan = plan_rename(app, targets);
  const RenameView view = rename_view(app, targets, plan);
  for (size_t i = 0; i < view.preview.size(); ++i) {
    // The index as ID keeps widget IDs of the preview rows apart.
    ImGui::PushID(static_cast<int>(i));
    rename_preview_row(view.preview[i]);
    ImGui::PopID();
  }
  ImGui::PushTextWrapPos(0.0f);  // the warnings and error lines wrap at the window's edge
  if (view.more) label(*view.more, size::text_body, col::text_muted);
  if (view.exif_warning) label(*view.exif_warning, size::text_body, col::label_yellow);
  if (view.conflicts) label(*view.conflicts, size::text_body, col::label_red);
  vspace(6.0f);
  // "###" keeps the button's ID fixed while the number in its label changes.
  if (start_button(photo_count_text("Renommer", view.count), "###rename_start", view.enabled)) execute_rename(app);
  // Errors stay under the button whether or not a job is running; wrapping set above still holds
  // until the pop below.
  rename_errors_block(form.errors);
  ImGui::PopTextWrapPos();
}

}  // namespace vt
