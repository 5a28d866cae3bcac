// The panel widgets driven with a simulated pointer in a headless context.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "state/app_state.h"
#include "look/widgets.h"
#include "support/ui_harness.h"
#include "panels/develop_sliders.h"
#include "panels/evaluation.h"
#include "panels/left_panel.h"
#include "panels/right_panel.h"
#include "look/sections.h"

namespace vt {
namespace {

using test::UiHarness;

// The toolkit floors pointer positions, so the window is 358 wide for a track
// of 200: label cell 14..88, track 94..294 (358 − 94 − 64 = 200 wide).
constexpr float kWidth = 358.0f;
constexpr float kTrackLeft = 94.0f, kTrackWidth = 200.0f, kRowY = 11.0f;
ImVec2 on_track(float f) { return ImVec2(kTrackLeft + f * kTrackWidth, kRowY); }

struct SliderRow : ::testing::Test {
  UiHarness ui{kWidth};
  AppState app;
  float value = 0.0f;
  float lo = -1.0f, hi = 1.0f;
  int changes = 0;
  bool dragging_seen = false;

  std::function<void()> body() {
    return [this] {
      app.slider_dragging = false;  // as the frame loop does
      if (develop_slider_row(app, "Exposition", value, lo, hi)) ++changes;
      dragging_seen |= app.slider_dragging;
    };
  }
};

TEST_F(SliderRow, ClickSetsTheSnappedValue) {
  ui.click(body(), on_track(0.75f));
  EXPECT_FLOAT_EQ(value, 0.5f);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(dragging_seen);

  ui.click(body(), on_track(0.0f));
  EXPECT_FLOAT_EQ(value, -1.0f);
  // Same place again: not a move of more than half a step.
  changes = 0;
  ui.click(body(), on_track(0.0f));
  EXPECT_EQ(changes, 0);
}

TEST_F(SliderRow, ClickOutsideTheTrackChangesNothing) {
  ui.click(body(), ImVec2(40, kRowY));   // on the label
  ui.click(body(), ImVec2(330, kRowY));  // on the value cell
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(dragging_seen);
}

TEST_F(SliderRow, DragFollowsThePointerAndClampsToTheEnds) {
  ui.frame(body(), on_track(0.25f), false);
  ui.frame(body(), on_track(0.25f), true);
  EXPECT_FLOAT_EQ(value, -0.5f);
  ui.frame(body(), ImVec2(600, 300), true);  // far beyond the right end
  EXPECT_FLOAT_EQ(value, 1.0f);
  ui.frame(body(), ImVec2(-50, 0), true);
  EXPECT_FLOAT_EQ(value, -1.0f);
  ui.frame(body(), ImVec2(-50, 0), false);
  EXPECT_TRUE(dragging_seen);
  EXPECT_EQ(changes, 3);
}

TEST_F(SliderRow, WideRangeMovesInUnits) {
  lo = -100;
  hi = 100;
  ui.click(body(), on_track(0.5f));
  EXPECT_EQ(changes, 0);  // the middle is 0 already
  ui.click(body(), on_track(0.9f));
  EXPECT_FLOAT_EQ(value, 80.0f);
}

TEST_F(SliderRow, OutOfRangeAndNonFiniteValuesAreBroughtBack) {
  value = 2.0f;  // read from a sidecar
  ui.click(body(), on_track(0.75f));
  EXPECT_FLOAT_EQ(value, 0.5f);

  value = std::numeric_limits<float>::quiet_NaN();
  ui.click(body(), on_track(0.5f));
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(changes, 2);

  value = std::numeric_limits<float>::infinity();
  ui.double_click(body(), on_track(0.5f));
  EXPECT_EQ(value, 0.0f);
}

TEST_F(SliderRow, DoubleClickResets) {
  ui.double_click(body(), on_track(0.5f));  // at 0 already: no change at all
  EXPECT_EQ(changes, 0);
  ui.double_click(body(), on_track(0.75f));  // the first press moves, the second resets
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(changes, 2);
}

TEST(ResetButton, EnabledOnlyForDevelopedPhotos) {
  UiHarness ui;
  std::unordered_map<std::string, DevelopTexture> hi;
  ColorImage img{1, 1, {1, 2, 3, 255}};
  hi["/p/a.jpg"] = {AdjustParams{}, upload_texture(img, "hi")};
  AdjustParams start, working;
  working.tint = 5;  // changed by a row this frame; the start is still neutral
  bool clicked = false;
  auto body = [&] { clicked |= reset_develop_button(start, working, hi, "/p/a.jpg"); };
  ui.click(body, ImVec2(100, 13));
  EXPECT_FALSE(clicked);
  EXPECT_EQ(working.tint, 5);
  EXPECT_TRUE(hi.count("/p/a.jpg"));

  start.brightness = std::numeric_limits<float>::quiet_NaN();  // a NaN is not neutral
  ui.click(body, ImVec2(100, 13));
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(develop_is_neutral(working));
  EXPECT_FALSE(hi.count("/p/a.jpg"));
}

TEST(SectionHeader, ClickTogglesInTheSameFrame) {
  UiHarness ui;
  AppState app;
  std::vector<bool> shown;
  auto body = [&] { shown.push_back(section_header(app, "histogramme", "HISTOGRAMME")); };
  ui.click(body, ImVec2(100, 19));
  // Open while hovered and pressed; closed in the frame of the click.
  EXPECT_EQ(shown, (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(section_open(app, "histogramme"));
  ui.click(body, ImVec2(100, 19));
  EXPECT_TRUE(section_open(app, "histogramme"));
  EXPECT_TRUE(shown.back());
  EXPECT_TRUE(section_open(app, "metadonnees"));  // other sections untouched
}

struct Evaluation : ::testing::Test {
  UiHarness ui{kWidth};
  AppState app;
  const std::string path = "/p/a.jpg";
  void SetUp() override {
    app.files = {path};
    app.visible = {path};
    app.current = 0;
  }
  ImageMeta& meta() { return app.metas[path]; }
  std::function<void()> stars() {
    return [this] { rating_stars(app, app.metas.count(path) ? app.metas[path].stars : 0); };
  }
};

// Stars are 28-px cells from x = 14 with 6 px between them.
ImVec2 star(int n) { return ImVec2(14.0f + (n - 1) * 34.0f + 14.0f, 14.0f); }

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
  EXPECT_TRUE(meta().tagged);
}

TEST_F(Evaluation, NoCurrentPhotoNoEffect) {
  app.visible.clear();
  app.files.clear();
  app.current.reset();
  ui.click(stars(), star(2));
  EXPECT_TRUE(app.metas.empty());
  EXPECT_FALSE(app.sidecar_dirty);
}

TEST(Panels, DrawWithoutAFolderAndWithOne) {
  UiHarness ui(320, 2400);
  AppState app;
  auto both = [&] {
    right_panel_frame(app);
    left_panel_frame(app);
  };
  ui.frame(both, ImVec2(-1, -1), false);
  EXPECT_TRUE(app.metas.empty());
  EXPECT_TRUE(app.develop.empty());

  const std::string p = "/nowhere/x.CR3";
  app.folder = "/nowhere";
  app.files = {p};
  app.visible = {p};
  app.current = 0;
  app.histograms[p] = Histogram{};
  AdjustParams nan_setting;
  nan_setting.tint = std::numeric_limits<float>::quiet_NaN();
  app.develop[p] = nan_setting;
  app.last_develop_change = Clock::now() - std::chrono::seconds(5);
  const Instant stamp = app.last_develop_change;
  for (int i = 0; i < 3; ++i) ui.frame(both, ImVec2(-1, -1), false);
  // A NaN setting drawn frame after frame is not a change.
  EXPECT_EQ(app.last_develop_change, stamp);
  EXPECT_FALSE(app.xmp_dirty);
  ASSERT_TRUE(app.develop.count(p));
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// The left panel in a 260-wide window. Without baked fonts a text line is as
// high as its size, so the rows stand at: FILTRES header 86..124, the NOTE
// stars centred at y 162, the ÉTIQUETTE swatches at y 212, the three REJETS
// rows at 266, 296, 326 and "Taguées seulement" at 383.
struct LeftPanel : ::testing::Test {
  UiHarness ui{260.0f, 2400.0f};
  AppState app;
  std::function<void()> body() {
    return [this] { left_panel_frame(app); };
  }
  void click(float x, float y) { ui.click(body(), ImVec2(x, y)); }
};

TEST_F(LeftPanel, RatingFilterStars) {
  const float y = 162;
  auto star_x = [](int d) { return 14.0f + (d - 1) * 26.0f + 10.0f; };
  click(star_x(3), y);
  EXPECT_EQ(app.filters.min_stars, 3);
  click(star_x(3), y);  // the active star clears the filter
  EXPECT_FALSE(app.filters.min_stars);
  click(star_x(5), y);
  click(star_x(2), y);  // another star replaces it
  EXPECT_EQ(app.filters.min_stars, 2);
}

TEST_F(LeftPanel, ColourFilterSwatchesAndClearBox) {
  const float y = 212;
  auto swatch_x = [](int c) { return 25.0f + (c - 1) * 30.0f; };
  click(swatch_x(2), y);
  EXPECT_EQ(app.filters.color, 2);
  click(swatch_x(2), y);
  EXPECT_FALSE(app.filters.color);
  click(swatch_x(4), y);
  EXPECT_EQ(app.filters.color, 4);
  click(175, y);  // the clear box
  EXPECT_FALSE(app.filters.color);
}

TEST_F(LeftPanel, RejectRowsAndTagRow) {
  click(100, 296);
  EXPECT_EQ(app.filters.reject_mode, RejectMode::Hide);
  click(100, 326);
  EXPECT_EQ(app.filters.reject_mode, RejectMode::Only);
  click(100, 266);
  EXPECT_EQ(app.filters.reject_mode, RejectMode::All);
  click(100, 383);
  EXPECT_TRUE(app.filters.tagged_only);
  click(100, 383);
  EXPECT_FALSE(app.filters.tagged_only);
}

TEST_F(LeftPanel, ClosingFiltresKeepsTheFilters) {
  click(100, 296);
  click(100, 105);  // FILTRES header
  EXPECT_FALSE(section_open(app, "filtres"));
  EXPECT_EQ(app.filters.reject_mode, RejectMode::Hide);
  click(100, 296);  // the rows are gone: nothing happens there now
  EXPECT_EQ(app.filters.reject_mode, RejectMode::Hide);
}

}  // namespace
}  // namespace vt
