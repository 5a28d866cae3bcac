// What the AI step does with the worker's journal snapshots and results.
#include <algorithm>
#include <functional>
#include <mutex>

#include "ai/chat.h"
#include "catalog/bursts.h"
#include "assistant/ai_ops.h"
#include "state/app_state.h"
#include "state/displayed_list.h"
#include "state/sidecar_save.h"
#include "util/photo_paths.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_lock.h"
#include "sidecars/xmp_writer.h"
#include "util/unicode.h"
#include "state/develop_edits.h"
#include "state/record_change.h"
#include "util/path_order.h"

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

void apply_description(ImageMeta& m, const std::string& text) { m.ai_description = text; }

void apply_scores(ImageMeta& m, const std::string& comment, uint8_t artistic, uint8_t technical,
                  uint8_t overall) {
  m.ai_rating_artistic = artistic;
  m.ai_rating_technical = technical;
  m.ai_rating_overall = overall;
  m.ai_rating_comment = comment;
  if (m.stars == 0) m.stars = std::min<uint8_t>(overall, 5);  // stars the user gave stay
}

// The other shots' photos considered are rejected, as a keep in the strip
// rejects them; the pick keeps an existing comment.
using RecordKey = std::function<std::string(const std::string&)>;

// Paths are compared component by component; the pick's record is the one
// of its spelling among the photos considered.
void apply_burst(MetaMap& metas, const AiResultKind::Burst& b, const RecordKey& key) {
  for (const std::string& p : photos_to_reject(b.paths, b.best, 0)) metas[key(p)].reject = true;
  const auto listed =
      std::find_if(b.paths.begin(), b.paths.end(), [&](const std::string& p) { return path_equal(p, b.best); });
  ImageMeta& best = metas[key(listed != b.paths.end() ? *listed : b.best)];
  if (!best.ai_rating_comment) best.ai_rating_comment = b.summary;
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

void apply_in_memory(AppState& app, const AiResult& r) {
  const std::string& path = r.path;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, AiResultKind::Burst>) {
          apply_burst(app.metas, v, [](const std::string& p) { return p; });
          mark_record_changed(app);
          refresh_visible(app);
          return;
        }
        ImageMeta& m = app.metas[path];  // created for every kind, errors included
        if constexpr (std::is_same_v<T, AiResultKind::Description>) {
          apply_description(m, v.text);
          mark_record_changed(app);
          write_ai_description(path, v.text);  // patches an existing XMP sidecar; failures ignored
        } else if constexpr (std::is_same_v<T, AiResultKind::Rating>) {
          apply_scores(m, v.comment, v.artistic, v.technical, v.overall);
          mark_record_changed(app);
        } else if constexpr (std::is_same_v<T, AiResultKind::Develop>) {
          apply_develop(app, path, v.corrections);
        } else if constexpr (std::is_same_v<T, AiResultKind::Combined>) {
          apply_description(m, v.description);
          write_ai_description(path, v.description);
          apply_scores(m, v.comment, v.artistic, v.technical, v.overall);
          apply_develop(app, path, v.corrections);
          mark_record_changed(app);
        }
      },
      r.kind.value);
}

bool in_open_folder(const AppState& app, const std::string& path) {
  if (!app.folder) return false;
  const std::optional<std::string> rel = relative_path(*app.folder, path);
  return rel && !rel->empty() && rel->find('/') == std::string::npos;
}

// The open folder changed since the job was sent: the answer goes straight
// into the photo's own folder sidecar (its develop settings have no home
// there), so it is kept and not silently dropped.
void apply_to_folder_sidecar(AppState& app, const AiResult& r) {
  if (std::holds_alternative<AiResultKind::Error>(r.kind.value)) return;
  const std::string folder = folder_of(r.path).value_or("");
  // Keys as the folder's own sidecar reader makes them.
  const RecordKey key = [&](const std::string& p) { return join_path(folder, file_name_of(p)); };
  const std::string& path = r.path;
  const std::string* description = nullptr;
  const AiCorrections* corrections = nullptr;
  FileError error;
  flush_sidecars(app);  // no earlier save of that folder may land after this one
  {
    std::lock_guard lock(sidecar_lock());
    MetaMap records = load_sidecar_json(folder);
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, AiResultKind::Description>) {
            apply_description(records[key(path)], v.text);
            description = &v.text;
          } else if constexpr (std::is_same_v<T, AiResultKind::Rating>) {
            apply_scores(records[key(path)], v.comment, v.artistic, v.technical, v.overall);
          } else if constexpr (std::is_same_v<T, AiResultKind::Develop>) {
            corrections = &v.corrections;
          } else if constexpr (std::is_same_v<T, AiResultKind::Combined>) {
            ImageMeta& m = records[key(path)];
            apply_description(m, v.description);
            apply_scores(m, v.comment, v.artistic, v.technical, v.overall);
            description = &v.description;
            corrections = &v.corrections;
          } else if constexpr (std::is_same_v<T, AiResultKind::Burst>) {
            apply_burst(records, v, key);
          }
        },
        r.kind.value);
    if (!std::holds_alternative<AiResultKind::Develop>(r.kind.value))
      error = save_sidecar_json(folder, records);
  }
  if (description) write_ai_description(path, *description);
  if (corrections && develop_of(*corrections)) journal_note(app.ai_journal, path, kDevelopDroppedText);
  if (error) journal_note(app.ai_journal, path, "Résultat non enregistré : " + *error);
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
  if (in_open_folder(app, r.path))
    apply_in_memory(app, r);
  else
    apply_to_folder_sidecar(app, r);
}

}  // namespace vt
