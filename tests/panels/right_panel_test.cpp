// Both panels drawn headless, without a folder and with one.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "state/app_state.h"
#include "panels/left_panel.h"
#include "panels/right_panel.h"
#include "support/ui_harness.h"

namespace vt {
namespace {

using test::UiHarness;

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
