// Body of the "Console IA" window: the worker's state, "Effacer", and one
// entry per AI job. It draws the journal itself; entries out of view are
// skipped at the height they had when last laid out.
#include <imgui.h>

#include <algorithm>

#include "state/app_state.h"
#include "look/fonts.h"
#include "look/style.h"
#include "look/widgets.h"
#include "panels/ai_texts.h"
#include "look/long_text.h"

namespace vt {

namespace {

void same_line_label(std::string_view text, ImU32 colour) {
  ImGui::SameLine();
  label(text, size::text_body, colour);
}

void clear_ai_log_button(std::vector<AiLogEntry>& journal) {
  if (button("Effacer")) journal.clear();
}

void ai_console_header(AppState& app) {
  const size_t pending = app.ai_worker ? app.ai_worker->pending->load() : 0;
  if (pending > 0)
    label("⏳ " + std::to_string(pending) + " en attente", size::text_body, col::accent);
  else
    label("✓ Idle", size::text_body, col::label_green);
  // Against the right edge.
  ImGui::PushFont(font_button());
  const float bw = ImGui::CalcTextSize("Effacer").x + 2.0f * ImGui::GetStyle().FramePadding.x;
  ImGui::PopFont();
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - bw);
  clear_ai_log_button(app.ai_journal);
}

void ai_log_row(const AiLogEntry& e) {
  if (e.running)
    label("⏳", size::text_body, col::accent);
  else if (e.failed)
    label("✗", size::text_body, col::label_red);
  else
    label("✓", size::text_body, col::label_green);
  same_line_label("[" + e.time + "] " + e.name, col::text_muted);
  if (e.duration_ms) same_line_label("— " + duration_text(*e.duration_ms), col::text_muted);
}

void ai_log_entry(const AiLogEntry& e) {
  ai_log_row(e);
  // Ends with "…" at the window's edge rather than in the middle of a glyph.
  const std::string prompt = "▶ " + std::string(first_line(e.prompt));
  label(elided_line(prompt, *font(size::text_body), size::text_body, ImGui::GetContentRegionAvail().x),
        size::text_body, col::accent);
  long_text(e.answer, font(11.5f, true), e.failed ? col::label_red : col::text);
  if (e.running) label("▌", size::text_body, col::accent);
  ImGui::Separator();
}

// The journal drops its oldest lines past its cap: the heights of the lines
// that stay move up with them instead of being measured again.
void align_heights(const std::vector<AiLogEntry>& journal, std::vector<ConsoleEntryHeight>& heights) {
  if (journal.empty() || heights.empty() || heights.front().job_id == journal.front().job_id) return;
  const auto kept = std::find_if(heights.begin(), heights.end(), [&](const ConsoleEntryHeight& h) {
    return h.job_id == journal.front().job_id;
  });
  if (kept != heights.end()) heights.erase(heights.begin(), kept);
}

void ai_console_list(const std::vector<AiLogEntry>& journal, std::vector<ConsoleEntryHeight>& heights) {
  align_heights(journal, heights);
  heights.resize(journal.size());
  const float width = ImGui::GetContentRegionAvail().x;
  const float view_top = ImGui::GetScrollY(), view_bottom = view_top + ImGui::GetWindowHeight();
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  for (size_t i = 0; i < journal.size(); ++i) {
    const AiLogEntry& e = journal[i];
    ConsoleEntryHeight& h = heights[i];
    const float y = ImGui::GetCursorPosY();
    const bool known = h.height > 0.0f && h.job_id == e.job_id && h.answer_bytes == e.answer.size() &&
                       h.running == e.running && h.width == width;
    if (known && (y + h.height < view_top || y > view_bottom)) {
      ImGui::Dummy(ImVec2(1.0f, h.height - spacing));
      continue;
    }
    ImGui::PushID(static_cast<int>(i));
    ai_log_entry(e);
    ImGui::PopID();
    h = {e.job_id, e.answer.size(), e.running, width, ImGui::GetCursorPosY() - y};
  }
}

}  // namespace

void ai_console_window(AppState& app) {
  ai_console_header(app);
  ImGui::Separator();
  ImGui::BeginChild("##console_list", ImVec2(0.0f, 0.0f), false);
  // Stays at the bottom while content arrives, unless the user scrolled up.
  const bool at_bottom = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f;
  ai_console_list(app.ai_journal, app.console_heights);
  if (at_bottom) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
}

}  // namespace vt
