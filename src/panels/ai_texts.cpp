/*
 * Turns AI server status, model entries, image sides, job counts, scores and durations into the
 * strings and colours the AI section and its console show; each function depends only on its
 * arguments.
 */
#include "panels/ai_texts.h"

#include <cstdio>

#include "look/style.h"
#include "util/number_forms.h"

namespace vt {

const char* status_text(AiServerStatus status) {
  switch (status) {
    case AiServerStatus::Online: return "Ollama actif";
    case AiServerStatus::Offline: return "Ollama inactif";
    // Any status other than Online or Offline is shown as a check in progress, with a muted dot.
    default: return "Vérification…";
  }
}

ImU32 status_colour(AiServerStatus status) {
  switch (status) {
    case AiServerStatus::Online: return col::label_green;
    case AiServerStatus::Offline: return col::label_red;
    default: return col::text_muted;
  }
}

std::string model_entry_text(const ModelEntry& model) {
  // One decimal from fixed_text: size_gb 4.7 gives "name (4.7 Go)".
  return model.name + " (" + fixed_text(static_cast<double>(model.size_gb), 1) + " Go)";
}

const char* image_side_text(uint32_t side) {
  switch (side) {
    case 512: return "512 px (rapide)";
    case 768: return "768 px";
    case 1024: return "1024 px (qualité)";
    default: return "?";
  }
}

std::string pending_jobs_text(size_t pending) {
  return "⏳ " + std::to_string(pending) + " tâche(s) en attente";
}

// to_string promotes the uint8_t to int, so 4 prints as "★ 4/5" rather than as a character.
std::string overall_score_text(uint8_t overall) { return "★ " + std::to_string(overall) + "/5"; }

std::string detail_scores_text(const ImageMeta& meta) {
  return "Art:" + std::to_string(meta.ai_rating_artistic.value_or(0)) +
         "  Tech:" + std::to_string(meta.ai_rating_technical.value_or(0));
}

std::string duration_text(uint64_t ms) {
  // 999 gives "999 ms"; 1500 gives 1500 / 1000 = 1.5, so "1.5 s".
  if (ms < 1000) return std::to_string(ms) + " ms";
  return fixed_text(static_cast<double>(ms) / 1000.0, 1) + " s";
}

std::string_view first_line(std::string_view text) {
  // find returns npos when there is no line feed, and substr(0, npos) keeps the whole text.
  std::string_view line = text.substr(0, text.find('\n'));
  // The size check strips '\r' only when a line feed followed it: "ab\r\ncd" gives "ab", while
  // "ab\r" with no line feed is kept whole.
  if (line.size() < text.size() && line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace vt
