// The 28-point bar along the bottom: position, file name, thumbnail and job
// progress, the last sidecar save failure, the sidecars left alone for their
// size, what an interrupted rename left undone, and the shortcut hints.
#include <imgui.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "state/app_state.h"
#include "look/bar_row.h"
#include "frame/bar_texts.h"
#include "look/style.h"
#include "look/widgets.h"

namespace vt {

namespace {

// A pill with its text on the left and its progress track on the right,
// 10 points in from its ends; wider than `width` when the text would reach
// the track ("Miniatures 1200 / 1500" is longer than the width allows for).
void progress_pill(BarRow& row, float width, const StatusPill& pill) {
  width = std::max(width, 10.0f + text_size(pill.text, size::text_small).x + 10.0f + pill.track + 10.0f);
  const ImVec2 a = row.dummy(ImVec2(width, 20.0f));
  const ImVec2 b(a.x + width, a.y + 20.0f);
  const float cy = (a.y + b.y) * 0.5f;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(a, b, col::control, size::pill_rounding);
  dl->AddRect(a, b, col::stroke, size::pill_rounding, 0, 1.0f);
  draw_text(dl, ImVec2(a.x + 10.0f, cy), col::text_secondary, pill.text, size::text_small, false, Anchor::LeftCenter);
  const float x0 = b.x - 10.0f - pill.track;
  dl->AddRectFilled(ImVec2(x0, cy - 2.0f), ImVec2(b.x - 10.0f, cy + 2.0f), col::hover, 2.0f);
  if (pill.bar > 0.0f)
    dl->AddRectFilled(ImVec2(x0, cy - 2.0f), ImVec2(x0 + pill.bar, cy + 2.0f), col::accent, 2.0f);
}

// From the right end ("← → nav") leftwards; in a narrow window the hints
// that would run into the row's left part (ending at `left_end`) are left out.
void shortcut_hints(BarRow& row, float left_end) {
  for (auto hint = std::rbegin(SHORTCUT_HINTS); hint != std::rend(SHORTCUT_HINTS); ++hint) {
    const std::string text = hint_text(*hint);
    if (!row.fits(text_size(text, size::text_small).x, left_end)) break;
    row.text(text, 11.0f, col::text_muted);
    row.space(4.0f);
  }
}

void status_bar(const AppState& app) {
  BarRow row = BarRow::left_to_right();
  BarRow right_part = BarRow::right_to_left();  // measured before the row moves the cursor
  row.text(position_text(app), 11.5f, col::text_muted);
  row.separator(14.0f);
  if (const auto name = current_name_text(app)) row.text(*name, 11.5f, col::text_secondary);
  row.separator(14.0f);
  if (const auto pill = thumbnail_pill(app)) progress_pill(row, 180.0f, *pill);
  if (const auto pill = job_pill(app)) progress_pill(row, 200.0f, *pill);
  if (const auto error = sidecar_error_text(app)) row.text(*error, 11.5f, col::label_red);
  if (const auto notice = oversized_sidecar_text(app)) row.text(*notice, 11.5f, col::label_yellow);
  if (const auto notice = not_a_file_sidecar_text(app)) row.text(*notice, 11.5f, col::label_yellow);
  if (const auto notice = unwritten_settings_text(app)) row.text(*notice, 11.5f, col::label_yellow);
  if (app.rename_recovery_error) row.text(*app.rename_recovery_error, 11.5f, col::label_red);
  if (const auto note = recovery_note_text(app)) row.text(*note, 11.5f, col::text_secondary);
  shortcut_hints(right_part, row.x());
}

}  // namespace

void bottom_panel(AppState& app) {
  panel_edge_line(ImGui::GetCursorScreenPos().y);
  status_bar(app);
}

}  // namespace vt
