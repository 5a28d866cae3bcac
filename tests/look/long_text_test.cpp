// Long names and paths on one line: where they are shortened and what stays,
// worked out with one unit of width per character ("…", "›" and "→" included).
#include <gtest/gtest.h>

#include "frame/bar_texts.h"
#include "windows/rename_view.h"
#include "look/long_text.h"

namespace vt {
namespace {

float one_per_char(std::string_view s) {
  float w = 0.0f;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) w += 1.0f;
  return w;
}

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

TEST(RenameLine, TheOldNameGivesWayFirst) {
  // 40 wide, the arrow and two gaps of 1 take 3: 37 for the two names; the
  // old name keeps a quarter of that (9.25) before the new one is shortened.
  const std::string old30 = "abcdefghijklmnopqrstuvwxyz0123";
  const std::string new34 = "2024-11-16_Mariage_Dupont_0001.jpg";
  struct Case {
    std::string old_name, new_name;
    const char *old_shown, *new_shown;
    bool shortened;
  };
  const Case cases[] = {
      {"IMG_0001.JPG", "2024_0001.jpg", "IMG_0001.JPG", "2024_0001.jpg", false},
      {old30, "0001.jpg_x", "abcdefghijklm…rstuvwxyz0123", "0001.jpg_x", true},  // old in 27
      {old30, new34, "abcd…0123", "2024-11-16_Ma…upont_0001.jpg", true},        // 9.25, then 28
      {"a.jpg", new34, "a.jpg", "2024-11-16_Mari…_Dupont_0001.jpg", true},     // whole, then 32
  };
  for (const Case& c : cases) {
    const RenameLineFit fit = fit_rename_line({c.old_name, c.new_name, false}, 40.0f, 1.0f, one_per_char);
    EXPECT_EQ(fit.old_name, c.old_shown) << c.old_name << " → " << c.new_name;
    EXPECT_EQ(fit.new_name, c.new_shown) << c.old_name << " → " << c.new_name;
    EXPECT_EQ(fit.shortened, c.shortened) << c.old_name << " → " << c.new_name;
    EXPECT_LE(one_per_char(fit.old_name) + one_per_char(fit.new_name), 37.0f);
  }
}

TEST(Breadcrumb, DropsTheFirstPartsForTheOpenFolder) {
  using V = std::vector<std::string>;
  // Widths 4, 3, 7 and 14; each "›" with its two gaps of 1 takes 3: 37 in all.
  const V parts{"home", "ana", "Clients", "Mariage_Dupont"};
  struct Case {
    float max_width;
    V shown;
  };
  const Case cases[] = {
      {37, parts},
      {36, {"…", "ana", "Clients", "Mariage_Dupont"}},  // 4 + 30
      {30, {"…", "Clients", "Mariage_Dupont"}},         // 4 + 24
      {20, {"…", "Mariage_Dupont"}},                    // 4 + 14
      {17, {"Mariage_Dupont"}},                         // no room for "… ›"
      {9, {"Mari…pont"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fit_breadcrumb(parts, c.max_width, 1.0f, one_per_char), c.shown) << c.max_width;
  EXPECT_EQ(fit_breadcrumb({"Aucun dossier"}, 7.0f, 1.0f, one_per_char), V{"Auc…ier"});
  EXPECT_EQ(fit_breadcrumb({}, 0.0f, 1.0f, one_per_char), V{});
}

}  // namespace
}  // namespace vt
