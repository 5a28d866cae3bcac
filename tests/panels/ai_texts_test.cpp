// Texts of the IA LOCALE section and the console.
#include <gtest/gtest.h>

#include "look/style.h"
#include "panels/ai_texts.h"

namespace vt {
namespace {

// Each server state maps to a fixed label and dot colour, and the colours are compared as packed
// IM_COL32 values, so any change to the palette has to match these exact channels.
TEST(AiTexts, StatusTextAndDot) {
  EXPECT_STREQ(status_text(AiServerStatus::Checking), "Vérification…");
  EXPECT_STREQ(status_text(AiServerStatus::Online), "Ollama actif");
  EXPECT_STREQ(status_text(AiServerStatus::Offline), "Ollama inactif");
  EXPECT_EQ(status_colour(AiServerStatus::Checking), IM_COL32(107, 114, 128, 255));
  EXPECT_EQ(status_colour(AiServerStatus::Online), IM_COL32(111, 195, 135, 255));
  EXPECT_EQ(status_colour(AiServerStatus::Offline), IM_COL32(226, 109, 109, 255));
}

TEST(AiTexts, ModelEntries) {
  // 8,000,000,000 bytes are 7.45 GiB.
  EXPECT_EQ(model_entry_text({"llava:13b", 8e9f * 9.313226e-10f}), "llava:13b (7.5 Go)");
  EXPECT_EQ(model_entry_text({"x:vl", 0.0f}), "x:vl (0.0 Go)");
  // The "##" in the name is kept verbatim in the entry text.
  EXPECT_EQ(model_entry_text({"a##b", 1.0f}), "a##b (1.0 Go)");
}

TEST(AiTexts, ImageSides) {
  EXPECT_STREQ(image_side_text(512), "512 px (rapide)");
  EXPECT_STREQ(image_side_text(768), "768 px");
  EXPECT_STREQ(image_side_text(1024), "1024 px (qualité)");
  // Only 512, 768 and 1024 have labels; any other side, such as 640, yields "?".
  EXPECT_STREQ(image_side_text(640), "?");
}

TEST(AiTexts, CountsAndScores) {
  EXPECT_EQ(pending_jobs_text(2), "⏳ 2 tâche(s) en attente");
  EXPECT_EQ(overall_score_text(4), "★ 4/5");
  ImageMeta m;
  m.ai_rating_overall = 4;
  // With only the overall score set, the detail text shows 0 for the unset artistic and technical
  // scores.
  EXPECT_EQ(detail_scores_text(m), "Art:0  Tech:0");
  m.ai_rating_artistic = 7;
  m.ai_rating_technical = 9;
  EXPECT_EQ(detail_scores_text(m), "Art:7  Tech:9");
}

TEST(AiTexts, Durations) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0 ms"}, {999, "999 ms"}, {1000, "1.0 s"}, {1500, "1.5 s"}, {61234, "61.2 s"}};
  // Below 1000 the text is whole milliseconds; from 1000 it is seconds to one decimal, so 61234
  // gives 61.234, printed as "61.2 s"; streaming ms names the failing case.
  for (const auto& [ms, text] : cases) EXPECT_EQ(duration_text(ms), text) << ms;
}

TEST(AiTexts, FirstLineOfThePrompt) {
  const std::pair<const char*, const char*> cases[] = {
      {"Décris la photo.\nRéponds en JSON.", "Décris la photo."},
      {"Ligne\r\nsuite", "Ligne"},
      {"\nsuite", ""},
      {"", ""},
      {"sans fin\r", "sans fin\r"},  // a CR is dropped only before a line feed
  };
  // The text stops at the first line feed and drops one CR just before it, so a prompt starting
  // with a line feed gives an empty line.
  for (const auto& [prompt, line] : cases) EXPECT_EQ(first_line(prompt), line) << prompt;
}

}  // namespace
}  // namespace vt
