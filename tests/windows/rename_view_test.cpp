// What the rename window shows for a plan.
#include <gtest/gtest.h>

#include "state/app_state.h"
#include "windows/rename_view.h"
#include "support/unit_width.h"

namespace vt {
namespace {

using test::one_per_char;

// Keeps the targets and the plan together so a test can edit plan entries after building them.
struct Built {
  std::vector<PhotoEntry> targets;
  RenamePlan plan;
};

// `n` targets "/f/p{i}.jpg" planned as "n{i}.jpg"; the listed ones have EXIF.
Built planned(size_t n, size_t conflicts = 0) {
  Built b;
  for (size_t i = 0; i < n; ++i) {
    const std::string p = "/f/p" + std::to_string(i) + ".jpg";
    b.targets.push_back(PhotoEntry{p, {}});
    b.plan.entries.push_back(RenamePlanEntry{p, "n" + std::to_string(i) + ".jpg"});
  }
  // The conflict count is set directly rather than computed from the names.
  b.plan.conflicts = conflicts;
  return b;
}

TEST(RenameView, PreviewShowsSixLinesThenHowManyMore) {
  AppState app;
  struct Case {
    size_t n;
    size_t lines;
    std::optional<std::string> more;
  };
  // 0 photos give no lines; 6 show all; 7 show six and "1 autres"; 2000 show six and 2000 − 6 =
  // 1994 more.
  for (const Case& c : {Case{0, 0, std::nullopt}, Case{6, 6, std::nullopt}, Case{7, 6, "… et 1 autres"},
                        Case{2000, 6, "… et 1994 autres"}}) {
    SCOPED_TRACE(c.n);
    const Built b = planned(c.n);
    // operator[] inserts an EXIF entry for every target, so no warning about pending EXIF is
    // expected.
    for (const PhotoEntry& t : b.targets) app.exif[t.path];
    const RenameView v = rename_view(app, b.targets, b.plan);
    ASSERT_EQ(v.preview.size(), c.lines);
    if (c.lines) {
      // Index 5 is the sixth and last preview line.
      EXPECT_EQ(v.preview[5].old_name, "p5.jpg");
      EXPECT_EQ(v.preview[5].new_name, "n5.jpg");
    }
    EXPECT_EQ(v.more, c.more);
    EXPECT_EQ(v.count, c.n);
    EXPECT_EQ(v.enabled, c.n > 0);
    EXPECT_FALSE(v.exif_warning);
    EXPECT_FALSE(v.conflicts);
  }
}

TEST(RenameView, EmptyNamesConflictsMissingExifAndARunningJob) {
  AppState app;
  Built b = planned(3, 2);
  b.plan.entries[1].new_name.clear();
  b.plan.entries[2].source = "/f/\xff.jpg";
  // Only the first target gets EXIF, leaving 2 without it, which is the count the warning reports.
  app.exif[b.targets[0].path];
  RenameView v = rename_view(app, b.targets, b.plan);
  EXPECT_EQ(v.preview[1].new_name, "(nom vide)");
  EXPECT_TRUE(v.preview[1].empty);
  EXPECT_FALSE(v.preview[0].empty);
  EXPECT_EQ(v.preview[2].old_name, "");  // not text: shown as nothing
  EXPECT_EQ(v.conflicts, "2 conflit(s) de nom — ajoute {seq} ou change le motif.");
  EXPECT_EQ(v.exif_warning, "EXIF en cours de lecture pour 2 photo(s) — les variables de date peuvent être vides.");
  EXPECT_FALSE(v.enabled);

  b.plan.conflicts = 0;
  // The empty name is still there, so the conflicts alone were what disabled the view.
  EXPECT_TRUE(rename_view(app, b.targets, b.plan).enabled);
  app.job.emplace();  // an ingest, copy, move or export runs
  // Any running job disables renaming, even with a valid plan.
  EXPECT_FALSE(rename_view(app, b.targets, b.plan).enabled);
}

TEST(RenameView, ErrorCountAndTheThreeNewestFirst) {
  EXPECT_FALSE(rename_error_lines({}));
  const auto one = rename_error_lines({"a.jpg : x"});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->count, "1 erreur(s)");
  EXPECT_EQ(one->lines, std::vector<std::string>{"a.jpg : x"});
  const auto five = rename_error_lines({"1", "2", "3", "4", "5"});
  ASSERT_TRUE(five);
  EXPECT_EQ(five->count, "5 erreur(s)");
  // The input lists oldest first; the result is reversed and cut to three, while the count still
  // covers all five.
  EXPECT_EQ(five->lines, (std::vector<std::string>{"5", "4", "3"}));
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
    // Width 40, gaps of 1, and one unit per character: case 2 gives 27 + 10, case 3 gives 9 + 28,
    // and case 4 gives 5 + 32, each totalling 37, with the ellipsis counted as one character.
    const RenameLineFit fit = fit_rename_line({c.old_name, c.new_name, false}, 40.0f, 1.0f, one_per_char);
    EXPECT_EQ(fit.old_name, c.old_shown) << c.old_name << " → " << c.new_name;
    EXPECT_EQ(fit.new_name, c.new_shown) << c.old_name << " → " << c.new_name;
    EXPECT_EQ(fit.shortened, c.shortened) << c.old_name << " → " << c.new_name;
    // Whichever name is shortened, the two together never exceed the 37 units left for names.
    EXPECT_LE(one_per_char(fit.old_name) + one_per_char(fit.new_name), 37.0f);
  }
}

}  // namespace
}  // namespace vt
