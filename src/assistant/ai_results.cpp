// What the AI step does with the worker's journal snapshots and results.
#include <algorithm>

#include "ai/chat.h"
#include "assistant/ai_ops.h"
#include "state/app_state.h"
#include "state/develop_edits.h"
#include "state/record_edits.h"
#include "util/photo_paths.h"
#include "util/unicode.h"

namespace vt {

namespace {

constexpr const char* kDevelopDroppedText =
    "Corrections de développement non appliquées : le dossier de la photo n'est plus ouvert";

std::string photo_name(const std::string& path) {
  const std::string_view name = file_name_of(path);
  return is_valid_utf8(name) ? std::string(name) : std::string();
}

// A line of the console's own (job id 0, which no job has).
void journal_note(std::vector<AiLogEntry>& journal, const std::string& path, std::string text) {
  AiLogEntry note;
  note.time = utc_time_of_day(std::chrono::system_clock::now());
  note.name = photo_name(path);
  note.answer = std::move(text);
  note.failed = true;
  journal.push_back(std::move(note));
  while (journal.size() > kJournalCap) journal.erase(journal.begin());
}

void close_journal_line(std::vector<AiLogEntry>& journal, const AiResult& r) {
  for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
    if (it->job_id != r.job_id) continue;
    if (it->running) {
      it->running = false;
      it->failed = std::holds_alternative<AiResultKind::Error>(r.kind.value);
    }
    return;
  }
}

float clamped(float v, float limit) { return std::clamp(v, -limit, limit); }

// The corrections as develop settings; none when all thirteen are 0.
std::optional<AdjustParams> develop_of(const AiCorrections& c) {
  AdjustParams p;
  p.brightness = clamped(c.Exposure2012, 1.0f);
  p.contrast = clamped(c.Contrast2012, 100.0f);
  p.highlights = clamped(c.Highlights2012, 100.0f);
  p.shadows = clamped(c.Shadows2012, 100.0f);
  p.whites = clamped(c.Whites2012, 100.0f);
  p.blacks = clamped(c.Blacks2012, 100.0f);
  p.clarity = clamped(c.Clarity2012, 100.0f);
  p.texture = clamped(c.Texture2012, 100.0f);
  p.dehaze = clamped(c.Dehaze, 100.0f);
  p.vibrance = clamped(c.Vibrance, 100.0f);
  p.saturation = clamped(c.Saturation, 100.0f);
  p.temperature = clamped(c.Temperature, 100.0f);
  p.tint = clamped(c.Tint, 100.0f);
  if (p == AdjustParams{}) return std::nullopt;
  return p;
}

void apply_develop(AppState& app, const std::string& path, const AiCorrections& c) {
  const std::optional<AdjustParams> p = develop_of(c);
  if (!p) return;
  store_develop_change(app, path, *p, LiveDevelop::Drop);
}

// The develop corrections an answer carries, if any.
const AiCorrections* corrections_of(const AiResult& r) {
  if (const auto* d = std::get_if<AiResultKind::Develop>(&r.kind.value)) return &d->corrections;
  if (const auto* c = std::get_if<AiResultKind::Combined>(&r.kind.value)) return &c->corrections;
  return nullptr;
}

}  // namespace

void merge_journal(std::vector<AiLogEntry>& journal, AiLogEntry m) {
  if (m.job_id != 0)
    for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
      if (it->job_id != m.job_id) continue;
      it->answer = std::move(m.answer);
      if (!m.running) {
        it->running = false;
        it->duration_ms = m.duration_ms;
        it->failed = m.failed;
      }
      return;
    }
  journal.push_back(std::move(m));
  while (journal.size() > kJournalCap) journal.erase(journal.begin());
}

void apply_ai_result(AppState& app, const AiResult& r) {
  close_journal_line(app.ai_journal, r);
  const AiCorrections* corrections = corrections_of(r);
  if (in_open_folder(app, r.path)) {
    apply_ai_answer(app, r);
    if (corrections) apply_develop(app, r.path, *corrections);
    return;
  }
  // The open folder changed since the job was sent: the answer goes straight
  // into the photo's own folder sidecar (its develop settings have no home
  // there), so it is kept and not silently dropped.
  const FileError error = apply_ai_answer_to_folder_sidecar(app, r);
  if (corrections && develop_of(*corrections)) journal_note(app.ai_journal, r.path, kDevelopDroppedText);
  if (error) journal_note(app.ai_journal, r.path, "Résultat non enregistré : " + *error);
}

}  // namespace vt
