// The "Ingest" window: source, destinations, templates and the start of the job.
#include "windows/ingest_window.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "look/fonts.h"
#include "state/job_ops.h"
#include "windows/job_progress.h"
#include "state/source_scan_start.h"
#include "look/style.h"
#include "look/widgets.h"
#include "util/path_order.h"
#include "state/folder_choice.h"
#include "windows/job_form_rows.h"
#include "look/sections.h"

namespace vt {

namespace {

// Shared by the two template fields and the sequence field, so they line up.
constexpr float kTemplateFieldWidth = 140.0f;

bool is_card_folder(const CardList& cards, const std::string& path) {
  // A source counts as a card when it equals some card's DCIM folder according to path_equal.
  return std::any_of(cards.begin(), cards.end(), [&](const CardInfo& c) { return path_equal(c.dcim, path); });
}

// A radio button whose text is outside text (a card's label holds a mount
// folder's name): the text is painted, never parsed as a label ("##" shows),
// and the circle with the text is one click target, as in the toolkit's radio.
bool text_radio(std::string_view text, bool active) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float side = ImGui::GetFrameHeight();
  const ImVec2 text_sz = text_size(text, size::text_body);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The click target is the circle's side × side square plus the inner spacing and the text width,
  // so a click on the text also selects.
  const ImVec2 target(side + style.ItemInnerSpacing.x + text_sz.x, side);
  const bool pressed = ImGui::InvisibleButton("##radio", target);
  const bool hovered = ImGui::IsItemHovered();
  // Pressed while hovered uses the active frame colour, hovered alone the hover colour, otherwise
  // the plain frame colour.
  const ImGuiCol fill = hovered && ImGui::IsItemActive() ? ImGuiCol_FrameBgActive
                        : hovered                         ? ImGuiCol_FrameBgHovered
                                                          : ImGuiCol_FrameBg;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The centre is rounded to whole pixels; a side of 19 gives a radius of (19 − 1) / 2 = 9.
  const ImVec2 centre(std::round(at.x + side * 0.5f), std::round(at.y + side * 0.5f));
  const float radius = (side - 1.0f) * 0.5f;
  dl->AddCircleFilled(centre, radius, ImGui::GetColorU32(fill), 16);
  if (active)
    dl->AddCircleFilled(centre, radius - std::max(1.0f, std::floor(side / 6.0f)),
                        ImGui::GetColorU32(ImGuiCol_CheckMark), 16);
  if (style.FrameBorderSize > 0.0f)
    dl->AddCircle(centre, radius, ImGui::GetColorU32(ImGuiCol_Border), 16, style.FrameBorderSize);
  // Through the style's alpha, so the text greys with the form while a job runs.
  draw_text(dl, ImVec2(at.x + side + style.ItemInnerSpacing.x, at.y + style.FramePadding.y),
            ImGui::GetColorU32(ImGuiCol_Text), text, size::text_body);
  return pressed;
}

void card_radios(AppState& app) {
  const std::optional<std::string>& source = app.ingest_form.source;
  if (app.cards.empty()) {
    label("Aucune carte détectée (dossier DCIM).", size::text_body, col::text_muted);
    return;
  }
  std::optional<std::string> chosen;
  for (size_t i = 0; i < app.cards.size(); ++i) {
    const CardInfo& card = app.cards[i];
    const bool selected = source && path_equal(*source, card.dcim);
    ImGui::PushID(static_cast<int>(i));
    // Only a click on a card that is not already the source yields a choice, so clicking the
    // current card does not start another scan.
    if (text_radio(card.label, selected) && !selected) chosen = card.dcim;
    ImGui::PopID();
  }
  // The scan starts after the loop, so start_source_scan never runs while app.cards is being
  // iterated.
  if (chosen) start_source_scan(app, *chosen);
}

void other_source_button(AppState& app, const CardList& cards) {
  if (button("Autre dossier source…##other_source")) choose_folder(app, FolderUse::IngestSource);
  const std::optional<std::string>& source = app.ingest_form.source;
  // A path label is added only for a source outside the card list, since a card source already
  // shows as its selected radio.
  if (source && !is_card_folder(cards, *source)) {
    ImGui::SameLine();
    path_label(*source);
  }
}

void scan_state(const IngestForm& form) {
  // A running scan takes precedence over the count; with no source chosen and no scan, nothing is
  // drawn.
  if (form.scanning)
    label("Analyse de la source…", size::text_body, col::accent);
  else if (form.source)
    label(std::to_string(form.files.size()) + " photo(s) trouvée(s)", size::text_body, col::text_secondary);
}

void template_field(const char* caption, const char* id, std::string& value) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(caption);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(kTemplateFieldWidth);
  FieldBg field;
  ImGui::PushFont(font_mono());
  ImGui::InputText(id, &value);
  ImGui::PopFont();
}

void ingest_template_rows(std::string& subfolder_template, std::string& name_template) {
  template_field("Sous-dossier :", "##ingest_subfolder", subfolder_template);
  ImGui::SameLine();
  template_field("Nom :", "##ingest_name", name_template);
}

void ingest_seq_field(uint32_t& seq_start) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Début seq :");
  ImGui::SameLine();
  // Clamped to 1..999999 both before and after the drag; a speed of 0.25 means about four pixels
  // of drag per step.
  int v = static_cast<int>(std::clamp<uint32_t>(seq_start, 1, 999999));
  ImGui::SetNextItemWidth(kTemplateFieldWidth);
  FieldBg field;
  ImGui::DragInt("##ingest_seq", &v, 0.25f, 1, 999999, "%d", ImGuiSliderFlags_AlwaysClamp);
  seq_start = static_cast<uint32_t>(std::clamp(v, 1, 999999));
}

void ingest_dialog_body(AppState& app) {
  form_section_title("SOURCE");
  card_radios(app);
  const CardList cards = app.cards;
  other_source_button(app, cards);
  IngestForm& form = app.ingest_form;
  scan_state(form);
  vspace(8.0f);
  form_section_title("DESTINATION");
  destination_row(app, FolderUse::IngestDest);
  ingest_template_rows(form.subfolder_template, form.name_template);
  ingest_seq_field(form.seq_start);
  if (ImGui::CollapsingHeader("Variables disponibles##ingest_variables")) variables_list();
  vspace(8.0f);
  ImGui::Checkbox("Copier aussi vers un backup##ingest_backup", &form.backup);
  // The backup destination row shows only while the option is checked; an earlier choice is kept
  // in the form but not used.
  if (form.backup) destination_row(app, FolderUse::IngestBackup);
  ImGui::Checkbox("Ouvrir le dossier après l'ingest##ingest_open_after", &form.open_after);
}

// Height left below the form for the start button and the progress block.
float footer_height(const AppState& app) {
  const float row = ImGui::GetFrameHeightWithSpacing();
  // With a frame row of 27: idle and without errors 8 + 27 = 35, and a running job adds another 27
  // for "Annuler".
  float h = 8.0f + row;  // the button, or the progress bar in its place
  if (app.job) h += row;  // "Annuler"
  if (!app.job_errors.empty())
    h += 4.0f + ImGui::GetTextLineHeightWithSpacing() * float(1 + std::min<size_t>(3, app.job_errors.size()));
  return h;
}

}  // namespace

bool ingest_start_enabled(const IngestForm& form) {
  // Every optional that start_ingest dereferences or passes on is tested here; the backup
  // destination is required only with the backup option.
  return !form.files.empty() && !form.scanning && form.dest && (!form.backup || form.backup_dest);
}

void start_ingest(AppState& app) {
  const IngestForm& form = app.ingest_form;
  // A backup destination is passed only when the option is checked, even if a backup folder was
  // chosen earlier.
  std::optional<std::string> backup = form.backup ? form.backup_dest : std::nullopt;
  start_ingest_job(app, form.files, *form.dest, form.subfolder_template, form.name_template, std::move(backup),
                   form.seq_start);
}

void ingest_window(AppState& app) {
  const bool idle = !app.job;
  // The form gets whatever space is left above the footer, but never less than 80, so on a short
  // window the form scrolls within its child.
  const float form_h = std::max(ImGui::GetContentRegionAvail().y - footer_height(app), 80.0f);
  if (ImGui::BeginChild("##ingest_form", ImVec2(0.0f, form_h), false)) {
    ImGui::BeginDisabled(!idle);
    ingest_dialog_body(app);
    ImGui::EndDisabled();
  }
  // EndChild is called whatever BeginChild returned, as ImGui requires.
  ImGui::EndChild();
  vspace(8.0f);
  // The start button is drawn only while no job runs, and its count is the number of photos the
  // scan found.
  if (idle && start_button(photo_count_text("Ingérer", app.ingest_form.files.size()), "###ingest_start",
                           ingest_start_enabled(app.ingest_form)))
    start_ingest(app);
  job_progress(app);
}

}  // namespace vt
