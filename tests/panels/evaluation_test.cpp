// The stars, label swatches, tag and reject buttons driven with a simulated
// pointer in a headless context.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "state/app_state.h"
#include "panels/evaluation.h"
#include "support/ui_harness.h"

namespace vt {
namespace {

using test::UiHarness;

// One photo that is both in files and visible, with current set to 0, gives the widgets a current
// photo to write to.
struct Evaluation : ::testing::Test {
  UiHarness ui{358.0f};
  AppState app;
  const std::string path = "/p/a.jpg";
  void SetUp() override {
    app.files = {path};
    app.visible = {path};
    app.current = 0;
  }
  // operator[] creates a default record when none exists, so calling meta() by itself adds an
  // entry to app.metas.
  ImageMeta& meta() { return app.metas[path]; }
  std::function<void()> stars() {
    // The count check passes 0 stars when there is no record, so building the argument never
    // inserts one.
    return [this] { rating_stars(app, app.metas.count(path) ? app.metas[path].stars : 0); };
  }
};

// Stars are 28-px cells from x = 14 with 6 px between them.
ImVec2 star(int n) { return ImVec2(14.0f + (n - 1) * 34.0f + 14.0f, 14.0f); }

// star(3) is x = 14 + 68 + 14 = 96, the middle of the third cell; clicking the rated star clears
// it and marks both sidecar and XMP dirty, while another star sets its own value.
TEST_F(Evaluation, ClickOnTheRatedStarClearsIt) {
  meta().stars = 3;
  ui.click(stars(), star(3));
  EXPECT_EQ(meta().stars, 0);
  EXPECT_TRUE(app.sidecar_dirty);
  EXPECT_TRUE(app.xmp_dirty);
  ui.click(stars(), star(4));
  EXPECT_EQ(meta().stars, 4);
  ui.click(stars(), star(1));
  EXPECT_EQ(meta().stars, 1);
}

TEST_F(Evaluation, SwatchSetsAndClearsTheLabel) {
  auto body = [this] {
    std::optional<uint8_t> c = app.metas.count(path) ? app.metas[path].color : std::nullopt;
    color_swatches(app, c);
  };
  // Swatches (358 − 14 − 30) / 5 = 62.8 wide, 4 px apart: blue spans 214.4 .. 277.2.
  const ImVec2 blue(245.0f, 13.0f), red(45.0f, 13.0f);
  ui.click(body, red);
  EXPECT_EQ(meta().color, 1);
  ui.click(body, blue);
  EXPECT_EQ(meta().color, 4);
  ui.click(body, blue);
  // A second click on the active swatch clears the label to no value.
  EXPECT_FALSE(meta().color.has_value());
}

TEST_F(Evaluation, TagAndRejectButtonsToggle) {
  auto tag = [this] { tag_button(app, app.metas.count(path) && app.metas[path].tagged); };
  auto reject = [this] { reject_button(app, app.metas.count(path) && app.metas[path].reject); };
  ui.click(tag, ImVec2(100, 14));
  EXPECT_TRUE(meta().tagged);
  ui.click(reject, ImVec2(100, 14));
  EXPECT_TRUE(meta().reject);
  ui.click(reject, ImVec2(100, 14));
  EXPECT_FALSE(meta().reject);
  // Toggling reject off leaves the tag flag set.
  EXPECT_TRUE(meta().tagged);
}

TEST_F(Evaluation, NoCurrentPhotoNoEffect) {
  app.visible.clear();
  app.files.clear();
  app.current.reset();
  ui.click(stars(), star(2));
  // Reading meta() here would insert a record, so the check goes straight to app.metas.
  EXPECT_TRUE(app.metas.empty());
  EXPECT_FALSE(app.sidecar_dirty);
}

}  // namespace
}  // namespace vt
