// The toolbar panel drawn at the narrowest window it must serve.
#include <gtest/gtest.h>

#include "state/app_state.h"
#include "panels/toolbar.h"
#include "panels/view_toolbar.h"
#include "support/ui_harness.h"

namespace vt {
namespace {

using test::UiHarness;

// The middle of a 900-point window is 320 wide: 292 inside the margins.
TEST(ToolbarPanel, BurstChipStaysReachableAt900Points) {
  UiHarness ui(292.0f, 68.0f);
  AppState app;
  ui.frame([&] {}, ImVec2(0, 0), false);
  EXPECT_FLOAT_EQ(toolbar_height(app, 320.0f), 68.0f);
  EXPECT_FLOAT_EQ(toolbar_height(app, 820.0f), 40.0f);
  auto body = [&] { toolbar_panel(app); };
  // "Grouper rafales" begins the view controls, which stand on the second row.
  const float burst_left = 292.0f - view_toolbar_width(app);
  ui.click(body, ImVec2(burst_left + 10.0f, 48.0f));
  EXPECT_TRUE(app.group_bursts);
  ui.click(body, ImVec2(burst_left + 10.0f, 48.0f));
  EXPECT_FALSE(app.group_bursts);
}

}  // namespace
}  // namespace vt
