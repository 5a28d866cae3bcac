/*
 * Checks the texts of the top and status bars. breadcrumb_parts splits the open folder's path into
 * parts. fit_breadcrumb then drops leading parts, or cuts the last one, to fit a width. The status
 * helpers each read AppState and return nothing when their pill or note has nothing to show.
 * recovery_note_text joins the recovery notes in one fixed order, whatever order the fields were
 * set in.
 */
#include <gtest/gtest.h>

#include <functional>

#include "frame/bar_texts.h"
#include "support/app_fixture.h"
#include "support/unit_width.h"

namespace vt {
namespace {

using test::one_per_char;

TEST(Breadcrumb, PartsOfTheOpenFolder) {
  using V = std::vector<std::string>;
  EXPECT_EQ(breadcrumb_parts(std::nullopt), V{"Aucun dossier"});
  // Both separators split the path. A drive part stays as the first part.
  EXPECT_EQ(breadcrumb_parts("D:\\Photos\\2024\\Mariage"), (V{"D:", "Photos", "2024", "Mariage"}));
  // Empty parts from the leading, doubled and trailing slashes are dropped, so a path of only
  // slashes gives no parts.
  EXPECT_EQ(breadcrumb_parts("/home/ana//shoot/"), (V{"home", "ana", "shoot"}));
  EXPECT_EQ(breadcrumb_parts("///"), V{});
  EXPECT_EQ(breadcrumb_parts("/tmp/caf\xe9"), (V{"tmp", "caf\xef\xbf\xbd"}));  // shown with U+FFFD
}

TEST(StatusBar, NoFolderShowsZeroAndNoPills) {
  AppState app;
  EXPECT_EQ(position_text(app), "0 / 0");
  EXPECT_FALSE(thumbnail_pill(app));
  EXPECT_FALSE(job_pill(app));
  EXPECT_FALSE(sidecar_error_text(app));
}

TEST(StatusBar, PositionAndThumbnailProgress) {
  AppState app;
  test::show_photos(app, 120);
  app.current = 4;
  // current is zero-based, so index 4 shows as position 5.
  EXPECT_EQ(position_text(app), "5 / 120");
  // The pill counts the thumbnails done, 120 − 30 = 90. It shows only while any are missing.
  app.thumbs_missing = 30;
  const auto pill = thumbnail_pill(app);
  ASSERT_TRUE(pill);
  EXPECT_EQ(pill->text, "Miniatures 90 / 120");
  EXPECT_FLOAT_EQ(pill->bar, 60.0f);  // 80 × 90 / 120
  app.thumbs_missing = 0;
  EXPECT_FALSE(thumbnail_pill(app));
}

TEST(StatusBar, JobPillOnceItsTotalIsKnown) {
  AppState app;
  auto [tx, rx] = channel<JobProgress>();
  app.job = RunningJob{std::move(rx), nullptr, TransferMode::Move};
  EXPECT_FALSE(job_pill(app));  // no progress message yet
  app.job_done = 3;
  app.job_total = 10;
  const auto pill = job_pill(app);
  ASSERT_TRUE(pill);
  EXPECT_EQ(pill->text, "D\u00e9placement 3 / 10");
  EXPECT_FLOAT_EQ(pill->bar, 18.0f);  // 60 × 3 / 10
  app.job_done = 12;  // not clamped
  // 60 × 12 / 10 = 72, past the bar's full width of 60.
  EXPECT_FLOAT_EQ(job_pill(app)->bar, 72.0f);
}

TEST(StatusBar, SidecarFailureUntilASaveSucceeds) {
  AppState app;
  // The error is shown whole, after the fixed French prefix.
  app.sidecar_error = "/shoot/.vantelle.json: No space left on device (os error 28)";
  EXPECT_EQ(*sidecar_error_text(app),
            "\u00c9chec de l'enregistrement des sidecars : /shoot/.vantelle.json: No space left on device (os error 28)");
}

// Starts from default notes, so each case sets only the fields it is about.
RecoveryNotes notes(std::function<void(RecoveryNotes&)> set) {
  RecoveryNotes n;
  set(n);
  return n;
}

// Each note of the records kept aside, then several at once: " ; " between
// two, in a fixed order whatever order they were found in.
TEST(StatusBar, WhatTheRecordsKeptAsideTell) {
  // The first field picks the wording. True gives the folder-not-found note, as for gone, and
  // false gives the other-folder note.
  const RecoveryFileLeft other_folder{false, "shoot", "/data/recovery/0a.json"};
  const RecoveryFileLeft gone{true, "/media/card/DCIM", "/data/recovery/1b.json"};
  const struct {
    const char* what;
    RecoveryNotes notes;
    std::optional<std::string> text;
  } cases[] = {
      {"nothing", {}, std::nullopt},
      {"the folder left last kept aside", notes([](RecoveryNotes& n) { n.kept_aside = "shoot"; }),
       "Décisions de « shoot » gardées à part : elles seront reprises à sa prochaine ouverture"},
      {"one photo taken in", notes([](RecoveryNotes& n) { n.taken = 1; }),
       "Décisions de 1 photo reprises : elles n'avaient pas pu être enregistrées"},
      {"photos taken in, others gave way",
       notes([](RecoveryNotes& n) {
         n.taken = 3;
         n.gave_way = 2;
       }),
       "Décisions de 3 photos reprises : elles n'avaient pas pu être enregistrées ; Décisions de 2 photos non "
       "reprises : une décision plus récente a été enregistrée depuis dans le dossier"},
      {"one photo gave way", notes([](RecoveryNotes& n) { n.gave_way = 1; }),
       "Décisions de 1 photo non reprises : une décision plus récente a été enregistrée depuis dans le dossier"},
      {"a file of another folder at the path", notes([&](RecoveryNotes& n) { n.files_left = {other_folder}; }),
       "Décisions non reprises : le dossier « shoot » n'est plus celui où elles ont été prises (gardées dans "
       "/data/recovery/0a.json)"},
      {"a file of a folder gone", notes([&](RecoveryNotes& n) { n.files_left = {gone}; }),
       "Décisions de « /media/card/DCIM » gardées à part, dossier introuvable : elles restent dans "
       "/data/recovery/1b.json"},
      {"one photo stays aside",
       notes([](RecoveryNotes& n) {
         n.stay_aside = 1;
         n.stay_aside_file = "/data/recovery/0a.json";
       }),
       "Décisions de 1 photo gardées à part : ces photos ne sont plus dans le dossier ou ont changé "
       "(/data/recovery/0a.json)"},
      {"photos stay aside without an app-data folder", notes([](RecoveryNotes& n) { n.stay_aside = 2; }),
       "Décisions de 2 photos gardées à part : ces photos ne sont plus dans le dossier ou ont changé ()"},
      {"all of them",
       notes([&](RecoveryNotes& n) {
         // The fields are set here in a different order from the output below. The output order is
         // kept_aside, taken, files_left in list order, gave_way, then stay_aside.
         n.stay_aside = 4;
         n.stay_aside_file = "/r/c.json";
         n.gave_way = 1;
         n.files_left = {gone, other_folder};
         n.taken = 2;
         n.kept_aside = "left";
       }),
       "Décisions de « left » gardées à part : elles seront reprises à sa prochaine ouverture ; "
       "Décisions de 2 photos reprises : elles n'avaient pas pu être enregistrées ; "
       "Décisions de « /media/card/DCIM » gardées à part, dossier introuvable : elles restent dans "
       "/data/recovery/1b.json ; "
       "Décisions non reprises : le dossier « shoot » n'est plus celui où elles ont été prises (gardées dans "
       "/data/recovery/0a.json) ; "
       "Décisions de 1 photo non reprises : une décision plus récente a été enregistrée depuis dans le dossier ; "
       "Décisions de 4 photos gardées à part : ces photos ne sont plus dans le dossier ou ont changé (/r/c.json)"},
  };
  for (const auto& c : cases) {
    AppState app;
    app.recovery_notes = c.notes;
    EXPECT_EQ(recovery_note_text(app), c.text) << c.what;
  }
  // The same sentence as the kept_aside note, built straight from a folder name.
  EXPECT_EQ(kept_aside_text("Mariage Dupont"),
            "Décisions de « Mariage Dupont » gardées à part : elles seront reprises à sa prochaine ouverture");
}

TEST(Breadcrumb, DropsTheFirstPartsForTheOpenFolder) {
  using V = std::vector<std::string>;
  // Widths 4, 3, 7 and 14; each "›" with its two gaps of 1 takes 3: 37 in all.
  const V parts{"home", "ana", "Clients", "Mariage_Dupont"};
  struct Case {
    float max_width;
    V shown;
  };
  // Dropped leading parts become one "…" part of width 1, plus its separator: 4 in all. When even
  // that leaves no room, the last part stands alone. Below its own width it is cut in the middle.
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
  // A single part that is too wide keeps equal heads and tails around "…". Here 3 + 1 + 3 = 7, as
  // 4 + 1 + 4 = 9 gives "Mari…pont" above.
  EXPECT_EQ(fit_breadcrumb({"Aucun dossier"}, 7.0f, 1.0f, one_per_char), V{"Auc…ier"});
  // No parts give no parts, even at zero width.
  EXPECT_EQ(fit_breadcrumb({}, 0.0f, 1.0f, one_per_char), V{});
}

}  // namespace
}  // namespace vt
