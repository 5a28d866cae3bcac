// The prompts, byte for byte where it matters.
#include <gtest/gtest.h>

#include <algorithm>

#include "ai/prompts.h"

namespace vt {
namespace {

// Counts LF bytes plus one, so a text of N lines with no trailing LF holds N−1 LFs.
size_t lines(std::string_view s) { return size_t(std::count(s.begin(), s.end(), '\n')) + 1; }

TEST(Prompts, SizesAndLines) {
  struct Case {
    std::string_view text;
    size_t bytes, lines;
  } cases[] = {
      {PROMPT_DESCRIBE, 241, 1},
      {PROMPT_RATE, 441, 7},
      {PROMPT_DEVELOP, 469, 4},
      {PROMPT_COMBINED, 661, 22},
  };
  for (const Case& c : cases) {
    // size() counts bytes, so each accented letter counts as more than one UTF-8 byte.
    EXPECT_EQ(c.text.size(), c.bytes) << c.text;
    EXPECT_EQ(lines(c.text), c.lines) << c.text;
    EXPECT_FALSE(c.text.ends_with('\n'));
  }
}

TEST(Prompts, KindsTakeTheirPrompt) {
  EXPECT_EQ(photo_prompt(AiJobKind::Describe), PROMPT_DESCRIBE);
  EXPECT_EQ(photo_prompt(AiJobKind::Rate), PROMPT_RATE);
  EXPECT_EQ(photo_prompt(AiJobKind::Develop), PROMPT_DEVELOP);
  EXPECT_EQ(photo_prompt(AiJobKind::Combined), PROMPT_COMBINED);
}

TEST(Prompts, AlignedLinesKeepTheirSpaces) {
  // The runs of spaces pad the names so the colons line up; these exact strings fail if any space
  // is trimmed.
  EXPECT_NE(PROMPT_RATE.find("\n- technique  : netteté, exposition, bruit, balance des blancs\n"),
            std::string_view::npos);
  EXPECT_NE(PROMPT_RATE.find("\n- global     : note d'ensemble\n"), std::string_view::npos);
  EXPECT_TRUE(PROMPT_RATE.ends_with("\n- commentaire: phrase courte en français justifiant la note"));
  // In the combined prompt, the JSON template closes on its own line right before the rules.
  EXPECT_NE(PROMPT_COMBINED.find("\n\"Tint\": 0\n}\nRègles : "), std::string_view::npos);
}

TEST(Prompts, BurstCountInItsThreePlaces) {
  const std::string p = PROMPT_BURST(4);
  // Without its count the text is 454 bytes; the count is written three times, so one digit adds 3
  // and 10 adds 6.
  EXPECT_EQ(p.size(), 454u + 3);
  EXPECT_EQ(lines(p), 7u);
  EXPECT_TRUE(p.starts_with("Voici 4 photos d'une même rafale, numérotées de 1 à 4.\n"));
  EXPECT_NE(p.find("\n{\"meilleure\": 0, \"note\": 0, \"raison\": \"\"}\n"), std::string::npos);
  EXPECT_NE(p.find("(entier entre 1 et 4)\n- note      : "), std::string::npos);
  EXPECT_TRUE(p.ends_with("\n- raison    : explication courte en français"));
  EXPECT_EQ(PROMPT_BURST(10).size(), 454u + 6);
}

}  // namespace
}  // namespace vt
