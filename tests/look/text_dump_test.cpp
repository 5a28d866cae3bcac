// The text dump's lines.
#include <gtest/gtest.h>

#include "look/text_dump.h"

namespace vt {
namespace {

TEST(TextDump, LinesCarryPositionSizeColourAndEscapedText) {
  const std::vector<DrawnText> texts = {
      {12.0f, 43.25f, 12.5f, IM_COL32(231, 233, 236, 255), "Aucun dossier"},
      {-3.0f, 0.0f, 11.0f, IM_COL32(110, 168, 255, 128), "a\tb\nc\\d\re"},
  };
  // Fields are tab-separated: x, y and size with one decimal, the colour as hex bytes in R, G, B,
  // A order (231 → E7, alpha 128 → 80), then the escaped text.
  EXPECT_EQ(format_text_dump(texts),
            "12.0\t43.2\t12.5\tE7E9ECFF\tAucun dossier\n"
            "-3.0\t0.0\t11.0\t6EA8FF80\ta\\tb\\nc\\\\d\\re\n");
  EXPECT_EQ(format_text_dump({}), "");
}

}  // namespace
}  // namespace vt
