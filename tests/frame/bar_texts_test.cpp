#include <gtest/gtest.h>

#include "frame/bar_texts.h"
#include "support/app_fixture.h"
#include "support/unit_width.h"

namespace vt {
namespace {

using test::one_per_char;

TEST(Breadcrumb, PartsOfTheOpenFolder) {
  using V = std::vector<std::string>;
  EXPECT_EQ(breadcrumb_parts(std::nullopt), V{"Aucun dossier"});
  EXPECT_EQ(breadcrumb_parts("D:\\Photos\\2024\\Mariage"), (V{"D:", "Photos", "2024", "Mariage"}));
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
  EXPECT_EQ(position_text(app), "5 / 120");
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
  EXPECT_FLOAT_EQ(job_pill(app)->bar, 72.0f);
}

TEST(StatusBar, SidecarFailureUntilASaveSucceeds) {
  AppState app;
  app.sidecar_error = "/shoot/.vantelle.json: No space left on device (os error 28)";
  EXPECT_EQ(*sidecar_error_text(app),
            "\u00c9chec de l'enregistrement des sidecars : /shoot/.vantelle.json: No space left on device (os error 28)");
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
