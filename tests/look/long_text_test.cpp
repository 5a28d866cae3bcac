// Long names and paths on one line: where they are shortened and what stays,
// worked out with one unit of width per character ("…" included).
#include <gtest/gtest.h>

#include "look/long_text.h"
#include "support/unit_width.h"

namespace vt {
namespace {

using test::one_per_char;

struct ElisionCase {
  const char* text;
  float max_width;
  size_t keep_end;
  const char* shown;
};

TEST(ElidedMiddle, StartAndEndAroundTheEllipsis) {
  const ElisionCase cases[] = {
      {"abcdefghij", 10, 0, "abcdefghij"},  // fits as it is
      {"abcdefghij", 9, 0, "abcd…ghij"},    // 8 kept: 4 + 4
      {"abcdefghij", 7, 0, "abc…hij"},
      {"abcdefghij", 6, 0, "ab…hij"},       // the odd one at the end
      {"abcdefghij", 1, 0, "…"},
      {"abcdefghij", 0, 0, "…"},            // still wider: the ellipsis at least
      {"abcdefghij", 7, 4, "ab…ghij"},      // the end holds its last 4
      {"abcdefghij", 5, 4, "…ghij"},
      {"abcdefghij", 3, 4, "…ghij"},        // even when wider
      {"abcdefghij", 3, 10, "abcdefghij"},  // all of it kept: nothing to elide
      {"ééééxxèèèè", 5, 0, "éé…èè"},        // whole characters, not bytes
      {"ééééxxèèèè", 3, 3, "é…è"},          // 3 bytes hold one whole "è"
      {"", 0, 0, ""},
  };
  for (const ElisionCase& c : cases)
    EXPECT_EQ(elided_middle(c.text, c.max_width, one_per_char, c.keep_end), c.shown)
        << c.text << " in " << c.max_width << " keeping " << c.keep_end;
}

TEST(ElidedStart, KeepsTheEnd) {
  const ElisionCase cases[] = {
      {"abcdefghij", 10, 0, "abcdefghij"},
      {"abcdefghij", 9, 0, "…cdefghij"},
      {"abcdefghij", 5, 0, "…ghij"},
      {"abcdefghij", 1, 0, "…"},
      {"éèà", 2, 0, "…à"},
      {"", 0, 0, ""},
  };
  for (const ElisionCase& c : cases)
    EXPECT_EQ(elided_start(c.text, c.max_width, one_per_char), c.shown) << c.text << " in " << c.max_width;
}

TEST(ElidedPath, KeepsTheFoldersOwnName) {
  const ElisionCase cases[] = {
      {"/home/ana/Mariage", 17, 0, "/home/ana/Mariage"},
      {"/home/ana/Mariage", 14, 0, "/home…/Mariage"},
      {"/home/ana/Mariage", 12, 0, "/ho…/Mariage"},
      {"/home/ana/Mariage", 9, 0, "…/Mariage"},
      {"/home/ana/Mariage", 8, 0, "Mariage"},  // no room for "…/": the name alone
      {"/home/ana/Mariage", 5, 0, "Ma…ge"},    // itself elided in its middle
      {"/home/ana/Mariage/", 12, 0, "/h…/Mariage/"},
      {"Mariage", 5, 0, "Ma…ge"},
  };
  for (const ElisionCase& c : cases)
    EXPECT_EQ(elided_path(c.text, c.max_width, one_per_char), c.shown) << c.text << " in " << c.max_width;
}

}  // namespace
}  // namespace vt
