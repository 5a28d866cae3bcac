// A section header driven with a simulated pointer in a headless context.
#include <gtest/gtest.h>

#include <vector>

#include "state/app_state.h"
#include "look/sections.h"
#include "look/widgets.h"
#include "support/ui_harness.h"

namespace vt {
namespace {

using test::UiHarness;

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

}  // namespace
}  // namespace vt
