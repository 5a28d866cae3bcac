/*
 * Draws the local AI section of the right panel as a column of PanelRow rows, each indented 14 px
 * and mostly painted straight onto the window draw list. ai_section runs top to bottom every
 * frame. It draws the status dot and recheck button first. Only while the server reports Online
 * does it go on to the model combo and pull button, the pull progress, the image-size combo, the
 * waiting-job count, the console toggle and the current photo's AI description and scores. Widgets
 * write straight into AppState fields or call recheck_ai_server and start_model_pull. Text from
 * models or metadata is painted rather than passed as an ImGui label, so a "##" inside it cannot
 * alter widget IDs.
 */
#include "panels/ai_section.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "ai/server.h"
#include "assistant/ai_ops.h"
#include "state/app_state.h"
#include "state/current_photo.h"
#include "look/fonts.h"
#include "look/style.h"
#include "look/widgets.h"
#include "platform/open_url.h"
#include "panels/ai_texts.h"
#include "look/long_text.h"
#include "look/sections.h"

namespace vt {

namespace {

// The page the download button opens in the system browser when the server is not online.
constexpr const char* kDownloadPage = "https://ollama.com/download";

// Everything painted_button needs for one button: its ImGui ID, size and corner rounding, fill,
// border and text colours, label and font size.
struct PaintedButton {
  const char* id;
  float w, h, rounding;
  ImU32 fill, stroke, ink;
  const char* text;
  float size;
};

// A button the section paints itself; true in the frame it was clicked.
bool painted_button(PanelRow& row, const PaintedButton& b, ImU32 hover_fill) {
  const ImRect r = row.button(b.id, b.w, b.h);
  // Read right after row.button, while the button is still ImGui's last item; any widget submitted
  // in between would make the click and hover tests refer to it instead.
  const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // hover_fill replaces fill only under the pointer; callers that pass their own fill again get a
  // button that does not change on hover.
  dl->AddRectFilled(r.Min, r.Max, ImGui::IsItemHovered() ? hover_fill : b.fill, b.rounding);
  dl->AddRect(r.Min, r.Max, b.stroke, b.rounding, 0, 1.0f);
  draw_text(dl, r.GetCenter(), b.ink, b.text, b.size, false, Anchor::Center);
  return clicked;
}

// Text in a row cell of its own width.
void row_text(PanelRow& row, std::string_view text, float size, ImU32 colour) {
  // Measured first so the cell reserves exactly the text's size, then drawn from the cell's
  // top-left corner.
  const ImVec2 ts = text_size(text, size);
  const ImRect r = row.cell(ts.x, ts.y);
  draw_text(ImGui::GetWindowDrawList(), r.Min, colour, text, size);
}

// Placed by absolute screen position instead of row flow: right-aligned 14 px from the row's right
// edge, its width being the glyph plus two horizontal frame paddings, as SmallButton sizes itself.
void check_server_button(AppState& app, float row_right, float row_top) {
  const ImGuiStyle& st = ImGui::GetStyle();
  const float w = ImGui::CalcTextSize("↺").x + 2.0f * st.FramePadding.x;
  ImGui::SetCursorScreenPos(ImVec2(row_right - 14.0f - w, row_top));
  if (ImGui::SmallButton("↺##recheck")) recheck_ai_server(app);
  if (ImGui::IsItemHovered()) show_tooltip("Vérifier Ollama");
}

void ai_status_row(AppState& app) {
  // Taken before the row is created so the dot and recheck button can be placed relative to the
  // row's top-left corner.
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float right = p.x + ImGui::GetContentRegionAvail().x;
  const AiServerStatus s = app.ai_status;
  {
    PanelRow row(16.0f);
    row.space(14.0f);
    // An empty 10×8 cell keeps room for the dot, which is painted at a fixed offset: 14 px indent
    // plus 5 gives x 19, y 7 in the 16-px row, radius 4.
    row.cell(10.0f, 8.0f);
    ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(p.x + 19.0f, p.y + 7.0f), 4.0f, status_colour(s));
    row.space(6.0f);
    row_text(row, status_text(s), size::text_body,
             s == AiServerStatus::Online ? col::text : col::text_secondary);
    // Drawn last so it sits at the row's right end; it moves the cursor itself.
    check_server_button(app, right, p.y);
  }
}

void download_server_button(float w) {
  PanelRow row(26.0f);
  row.space(14.0f);
  // The hover fill equals the normal fill, so only the click matters here.
  if (painted_button(row, {"##download_ollama", w, 26.0f, 5.0f, col::control, col::stroke, col::accent,
                           "Télécharger Ollama", 12.0f},
                     col::control))
    open_url(kDownloadPage);
}

void model_caption() {
  PanelRow row(16.0f);
  row.space(14.0f);
  row_text(row, "Modèle", 11.5f, col::text_muted);
}

// A list entry whose text comes from outside: drawn as text, never as a label.
bool text_entry(int id, std::string_view text, bool selected) {
  // The model's index in app.models is the ID scope, so every entry's "##entry" is unique and
  // stays the same when non-vision models are skipped.
  ImGui::PushID(id);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const bool clicked =
      ImGui::Selectable("##entry", selected, 0, ImVec2(0.0f, ImGui::GetTextLineHeight()));
  ImGui::PopID();
  draw_text(ImGui::GetWindowDrawList(), p, col::text, text, size::text_body);
  return clicked;
}

void vision_model_combo(AppState& app) {
  int shown = 0;
  for (size_t i = 0; i < app.models.size(); ++i) {
    const ModelEntry& m = app.models[i];
    // Only models that is_vision_model accepts are listed; shown counts them for the empty case
    // below.
    if (!is_vision_model(m.name)) continue;
    ++shown;
    // Assigns only when a different model is clicked, so clicking the current one leaves
    // selected_model untouched.
    if (text_entry(static_cast<int>(i), model_entry_text(m), m.name == app.selected_model) &&
        m.name != app.selected_model)
      app.selected_model = m.name;
  }
  if (shown == 0) label("Aucun modèle vision installé", size::text_body, col::text_muted);
}

// A combo box whose closed text is painted over it, so that no outside
// text is ever read as a label.
bool combo_with_text(const char* id, float w, std::string_view closed_text) {
  // Measured and painted in the section's window: once open, the toolkit's
  // current window is the list's.
  const ImVec2 a = ImGui::GetCursorScreenPos(), b(a.x + w, a.y + ImGui::GetFrameHeight());
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImGui::SetNextItemWidth(w);
  // The empty preview string keeps ImGui from drawing any closed text itself; the painted text
  // below takes its place.
  const bool open = ImGui::BeginCombo(id, "", ImGuiComboFlags_HeightLarge);
  // The clip ends one frame height before the right edge, where the arrow square sits, so a long
  // model name is cut before the arrow.
  dl->PushClipRect(a, ImVec2(b.x - ImGui::GetFrameHeight(), b.y), true);
  // Vertically centred on the frame's midpoint and drawn after BeginCombo, so it lies over the
  // frame ImGui has just drawn.
  draw_text(dl, ImVec2(a.x + ImGui::GetStyle().FramePadding.x, (a.y + b.y) * 0.5f), col::text, closed_text,
            size::text_body, false, Anchor::LeftCenter);
  dl->PopClipRect();
  return open;
}

void model_row(AppState& app, float w) {
  PanelRow row(22.0f);
  row.space(14.0f);
  // The combo is 60 px narrower than w, leaving room for the 50-px pull button and the gap before
  // it.
  const ImRect cr = row.cell(w - 60.0f, ImGui::GetFrameHeight());
  ImGui::SetCursorScreenPos(cr.Min);
  const std::string closed = app.selected_model.empty() ? "— aucun —" : app.selected_model;
  if (combo_with_text("##model", w - 60.0f, closed)) {
    vision_model_combo(app);
    ImGui::EndCombo();
  }
  // Looks the same while a download runs; the click is then ignored.
  if (painted_button(row, {"##pull", 50.0f, 22.0f, 4.0f, col::control, col::stroke, col::text_secondary,
                           "⬇ Pull", 11.0f},
                     col::hover))
    start_model_pull(app);
}

// Dereferences pulling_model, so it is only called while that holds a value, as ai_section checks.
void pull_status_label(const AppState& app) {
  PanelRow row(18.0f);
  row.space(14.0f);
  row_text(row, "Pull " + *app.pulling_model + ": " + app.pull_status, size::text_body, col::accent);
}

void ai_image_size_combo(AppState& app) {
  PanelRow row(22.0f);
  row.space(14.0f);
  row_text(row, "Résolution", 11.5f, col::text_muted);
  row.space(8.0f - ImGui::GetStyle().ItemSpacing.x);
  const float w = ImGui::CalcItemWidth();
  const ImRect cr = row.cell(w, ImGui::GetFrameHeight());
  ImGui::SetCursorScreenPos(cr.Min);
  ImGui::SetNextItemWidth(w);
  // A side outside the three offered shows "?" as the closed text, from image_side_text.
  if (ImGui::BeginCombo("##resolution", image_side_text(app.ai_image_side))) {
    for (uint32_t side : {512u, 768u, 1024u})
      if (ImGui::Selectable(image_side_text(side), app.ai_image_side == side)) app.ai_image_side = side;
    ImGui::EndCombo();
  }
}

void ai_pending_label(size_t pending) {
  PanelRow row(18.0f);
  row.space(14.0f);
  row_text(row, pending_jobs_text(pending), size::text_body, col::accent);
}

void ai_console_toggle(AppState& app, float w) {
  // Read once so fill, border and ink all reflect the state at the start of the frame, even when
  // the click below flips it.
  const bool open = app.console_open;
  PanelRow row(26.0f);
  row.space(14.0f);
  const ImU32 fill = open ? col::selected_fill : col::control;
  if (painted_button(row, {"##console_toggle", w, 26.0f, 5.0f, fill, open ? col::accent : col::stroke,
                           open ? col::accent : col::text_secondary, "Console IA", 12.0f},
                     fill))
    app.console_open = !app.console_open;
}

// A row of wrapped text, 14 pt in from the left. The AI texts have no
// length bound: drawn by the lines in view.
void wrapped_row(std::string_view text, ImFont* f, ImU32 colour) {
  // long_text starts at the cursor, so moving the cursor gives the 14-px indent.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 14.0f);
  long_text(text, f, colour);
}

// Only called when ai_rating_overall holds a value; missing artistic or technical scores print as
// 0.
void ai_scores_label(const ImageMeta& m) {
  PanelRow row(18.0f);
  row.space(14.0f);
  row_text(row, overall_score_text(*m.ai_rating_overall), size::text_body, col::star);
  row.space(8.0f - ImGui::GetStyle().ItemSpacing.x);
  row_text(row, detail_scores_text(m), size::text_body, col::text_muted);
}

void separator_line() {
  vspace(3.0f);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  // The half-pixel offset puts the 1-px line on a single pixel row; 3 px of space above and 4 px
  // below.
  ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x, p.y + 0.5f), ImVec2(p.x + w, p.y + 0.5f), col::stroke, 1.0f);
  vspace(4.0f);
}

void ai_photo_texts(const AppState& app) {
  const std::optional<std::string> photo = current_photo(app);
  // Draws nothing when there is no current photo, no metadata record for it, or neither a
  // description nor an overall rating.
  if (!photo) return;
  const auto it = app.metas.find(*photo);
  if (it == app.metas.end()) return;
  const ImageMeta& m = it->second;
  if (!m.ai_description && !m.ai_rating_overall) return;
  vspace(8.0f);
  separator_line();
  vspace(4.0f);
  if (m.ai_description) {
    {
      PanelRow row(14.0f);
      row.space(14.0f);
      row_text(row, "Description IA", 10.5f, col::text_muted);
    }
    wrapped_row(*m.ai_description, font(11.5f), col::text);
    vspace(4.0f);
  }
  if (m.ai_rating_overall) {
    ai_scores_label(m);
    // The rating comment only appears under the scores, in the italic font.
    if (m.ai_rating_comment) wrapped_row(*m.ai_rating_comment, italic_font(), col::text_secondary);
    vspace(4.0f);
  }
}

}  // namespace

void ai_section(AppState& app) {
  // Content width less 28 px, so full-width buttons keep 14 px on each side.
  const float w = ImGui::GetContentRegionAvail().x - 28.0f;
  vspace(4.0f);
  ai_status_row(app);
  vspace(6.0f);
  // Read after the status row: a click on "↺" there already switches the rest.
  if (app.ai_status != AiServerStatus::Online) {
    download_server_button(w);
    vspace(8.0f);
    return;
  }
  model_caption();
  model_row(app, w);
  if (app.pulling_model) pull_status_label(app);
  vspace(4.0f);
  ai_image_size_combo(app);
  vspace(8.0f);
  // The worker's pending counter is read once per frame with load(); with no worker the count is 0
  // and the label is skipped.
  const size_t pending = app.ai_worker ? app.ai_worker->pending->load() : 0;
  if (pending != 0) {
    ai_pending_label(pending);
    vspace(4.0f);
  }
  ai_console_toggle(app, w);
  ai_photo_texts(app);
  vspace(4.0f);
}

}  // namespace vt
