// The left panel's filters driven with a simulated pointer in a headless context.
#include <gtest/gtest.h>

#include <functional>

#include "state/app_state.h"
#include "look/widgets.h"
#include "panels/left_panel.h"
#include "support/ui_harness.h"

namespace vt {
namespace {

using test::UiHarness;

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
