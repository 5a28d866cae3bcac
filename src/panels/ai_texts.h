#pragma once
// Texts of the IA LOCALE section and the "Console IA" window, as pure functions.
#include <cstdint>
#include <string>
#include <string_view>

#include <imgui.h>

#include "ai/types.h"
#include "catalog/meta.h"

namespace vt {

// The server status as the section shows it: its text and its dot colour.
const char* status_text(AiServerStatus status);
ImU32 status_colour(AiServerStatus status);

// "{name} ({size:.1} Go)", the size with one decimal and a decimal point.
std::string model_entry_text(const ModelEntry& model);
// "512 px (rapide)", "768 px", "1024 px (qualité)"; "?" for any other side.
const char* image_side_text(uint32_t side);
// "⏳ {n} tâche(s) en attente".
std::string pending_jobs_text(size_t pending);
// "★ {overall}/5" and "Art:{}  Tech:{}" (absent scores as 0).
std::string overall_score_text(uint8_t overall);
std::string detail_scores_text(const ImageMeta& meta);
// "{} ms" below one second, else "{:.1} s".
std::string duration_text(uint64_t ms);
// The text before the first line feed, without a carriage return before it.
std::string_view first_line(std::string_view text);

}  // namespace vt
