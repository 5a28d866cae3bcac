// The develop section's slider rows and reset button, driven with a simulated
// pointer in a headless context.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "state/app_state.h"
#include "look/widgets.h"
#include "support/ui_harness.h"
#include "panels/develop_sliders.h"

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

}  // namespace
}  // namespace vt
