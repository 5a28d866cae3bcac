// Reading the model's answers: the JSON slice, scores, texts and corrections.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "ai/answers.h"
#include "ai/burst_pick.h"

namespace vt {
namespace {

using nlohmann::json;

// The slice runs from the first "{" to the last "}", whether or not the text between is one
// object. There is no slice when "}" comes first or either brace is missing.
TEST(Answers, JsonObjectSlice) {
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"Voici : {\"global\": 4} et voilà.", "{\"global\": 4}"},
      {"{\"a\": 1} puis {\"b\": 2}", "{\"a\": 1} puis {\"b\": 2}"},  // first "{" to last "}"
      {"} avant {", std::nullopt},
      {"pas d'objet", std::nullopt},
      {"{ sans fin", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [answer, slice] : cases) EXPECT_EQ(extract_json_object(answer), slice) << answer;
}

TEST(Answers, ScoreRule) {
  // Only JSON integers count: 300 gives 44 and 256 gives 0, keeping the low eight bits. Floats,
  // even 4.0 or 4e0, strings, negatives, null, missing keys and non-objects all give 0.
  const std::pair<const char*, int> cases[] = {
      {R"({"global": 4})", 4},    {R"({"global": 4.0})", 0}, {R"({"global": 4e0})", 0},
      {R"({"global": -1})", 0},   {R"({"global": "4"})", 0}, {R"({"global": 300})", 44},
      {R"({"global": 256})", 0},  {R"({"global": 0})", 0},   {R"({"autre": 4})", 0},
      {R"({"global": null})", 0}, {R"([4])", 0},             {R"(4)", 0},
  };
  for (const auto& [text, score] : cases) EXPECT_EQ(ai_score(json::parse(text), "global"), score) << text;
}

TEST(Answers, TextRule) {
  // A string value comes back untrimmed; a non-string value or a non-object gives the empty text.
  EXPECT_EQ(ai_text(json::parse(R"({"raison": "  nette  "})"), "raison"), "  nette  ");
  EXPECT_EQ(ai_text(json::parse(R"({"raison": 3})"), "raison"), "");
  EXPECT_EQ(ai_text(json::parse(R"("raison")"), "raison"), "");
}

TEST(Answers, CorrectionsTakeAnyNumber) {
  // Any JSON number, integer or float, is read. Strings, booleans, null and missing keys give 0,
  // and a non-object gives default corrections.
  const AiCorrections c = parse_ai_corrections(json::parse(
      R"({"Exposure2012": "0.5", "Contrast2012": -2, "Highlights2012": 12.5, "Shadows2012": 1e39,
          "Whites2012": -1e39, "Blacks2012": 7, "Tint": 3e2, "Dehaze": true, "Clarity2012": null})"));
  EXPECT_EQ(ai_correction(c, "Exposure2012"), 0.0f);  // a text
  EXPECT_EQ(ai_correction(c, "Contrast2012"), -2.0f);
  EXPECT_EQ(ai_correction(c, "Highlights2012"), 12.5f);
  // Beyond the float range: infinities, no undefined cast.
  EXPECT_EQ(ai_correction(c, "Shadows2012"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(ai_correction(c, "Whites2012"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(ai_correction(c, "Blacks2012"), 7.0f);
  EXPECT_EQ(ai_correction(c, "Tint"), 300.0f);
  EXPECT_EQ(ai_correction(c, "Dehaze"), 0.0f);
  EXPECT_EQ(ai_correction(c, "Clarity2012"), 0.0f);
  EXPECT_EQ(ai_correction(c, "Texture2012"), 0.0f);  // missing
  EXPECT_TRUE(parse_ai_corrections(json::parse("[1, 2]")) == AiCorrections{});
}

TEST(Answers, DescribeIsTheTrimmedAnswer) {
  const auto text = [](std::string_view answer) {
    return std::get<AiResultKind::Description>(parse_ai_answer(AiJobKind::Describe, answer).value).text;
  };
  // Trimming removes the no-break space too. The braces stay, since Describe reads no JSON.
  EXPECT_EQ(text("\n  Un chat {sur} un toit.\u00a0\n"), "Un chat {sur} un toit.");
  EXPECT_EQ(text(" \n\n  "), "");
  EXPECT_EQ(text(""), "");
}

TEST(Answers, JsonKindsThatDoNotParse) {
  // Two objects joined by prose fail: their slice is not one JSON value. The error text repeats
  // the whole answer after "Parse JSON échoué: ".
  const char* answers[] = {"", "pas de JSON", "{\"a\": 1} puis {\"b\": 2}", "} avant {"};
  for (const char* answer : answers)
    for (const AiJobKind kind : {AiJobKind::Rate, AiJobKind::Develop, AiJobKind::Combined}) {
      const AiResultKind r = parse_ai_answer(kind, answer);
      ASSERT_TRUE(std::holds_alternative<AiResultKind::Error>(r.value)) << answer;
      EXPECT_EQ(std::get<AiResultKind::Error>(r.value).text, std::string("Parse JSON échoué: ") + answer);
    }
}

TEST(Answers, RatingInsideProse) {
  const AiResultKind r = parse_ai_answer(
      AiJobKind::Rate,
      "Bien sûr !\n{\"artistique\": 4, \"technique\": 300, \"global\": 5.0, \"commentaire\": \"Net.\"}\nVoilà.");
  const auto& rating = std::get<AiResultKind::Rating>(r.value);
  EXPECT_EQ(rating.artistic, 4);
  EXPECT_EQ(rating.technical, 44);
  EXPECT_EQ(rating.overall, 0);
  EXPECT_EQ(rating.comment, "Net.");
}

TEST(Answers, WrongShapesGiveZeros) {
  // An answer that parses but is not an object gives zero ratings rather than an error.
  const AiResultKind rate = parse_ai_answer(AiJobKind::Rate, "[1, 2, 3]");
  const auto& rating = std::get<AiResultKind::Rating>(rate.value);
  EXPECT_EQ(rating.overall, 0);
  EXPECT_EQ(rating.comment, "");
  const AiResultKind develop = parse_ai_answer(AiJobKind::Develop, "42");
  EXPECT_TRUE(std::get<AiResultKind::Develop>(develop.value).corrections == AiCorrections{});
}

TEST(Answers, Combined) {
  const AiResultKind r = parse_ai_answer(AiJobKind::Combined, R"({"description": "  Un port.\n",
      "artistique": 3, "technique": 2, "global": 4, "commentaire": " Joli ", "Exposure2012": 0.25,
      "Tint": -250})");
  const auto& c = std::get<AiResultKind::Combined>(r.value);
  EXPECT_EQ(c.description, "Un port.");
  EXPECT_EQ(c.comment, " Joli ");  // only the description is trimmed
  EXPECT_EQ(c.artistic, 3);
  EXPECT_EQ(c.technical, 2);
  EXPECT_EQ(c.overall, 4);
  EXPECT_EQ(ai_correction(c.corrections, "Exposure2012"), 0.25f);
  EXPECT_EQ(ai_correction(c.corrections, "Tint"), -250.0f);  // clamped later, by whoever applies it
}

TEST(Answers, BurstNumberBroughtIntoRange) {
  // "meilleure" counts from 1 and becomes a 0-based index capped at the last of 3. So 2 gives 1
  // and 99 gives 2, while 0, negatives, floats, strings and a missing key give 0.
  const std::pair<const char*, size_t> cases[] = {
      {R"({"meilleure": 2})", 1},   {R"({"meilleure": 99})", 2}, {R"({"meilleure": 0})", 0},
      {R"({})", 0},                 {R"({"meilleure": -1})", 0}, {R"({"meilleure": 2.0})", 0},
      {R"({"meilleure": "3"})", 0}, {R"([3])", 0},
  };
  for (const auto& [text, index] : cases) EXPECT_EQ(read_burst_answer(json::parse(text), 3).index, index) << text;
  const BurstAnswer a = read_burst_answer(json::parse(R"({"meilleure": 1, "note": 7, "raison": "Nette"})"), 3);
  EXPECT_EQ(a.score, 7);  // not limited to five stars
  EXPECT_EQ(a.reason, "Nette");
}

}  // namespace
}  // namespace vt
