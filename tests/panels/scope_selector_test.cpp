// The scope radio buttons driven with a simulated pointer, and the counts they show.
#include <gtest/gtest.h>

#include "state/app_state.h"
#include "support/ui_harness.h"
#include "panels/scope_selector.h"

namespace vt {
namespace {

using test::UiHarness;

// Centre of the n-th radio button (0-based) in the harness window.
ImVec2 radio_centre(int n) {
  const float h = ImGui::GetFrameHeight();
  return ImVec2(h * 0.5f, n * (h + ImGui::GetStyle().ItemSpacing.y) + h * 0.5f);
}

TEST(ScopeSelector, ClickStoresTheValueAndReportsOnlyAChange) {
  UiHarness ui;
  BatchScope scope = BatchScope::Displayed;
  int changes = 0;
  auto body = [&] { changes += scope_selector(scope, 5, 2) ? 1 : 0; };
  ui.frame(body, ImVec2(-1, -1), false);

  ui.click(body, radio_centre(2));
  EXPECT_EQ(scope, BatchScope::Tagged);
  EXPECT_EQ(changes, 1);

  ui.click(body, radio_centre(2));  // the selected one: nothing
  EXPECT_EQ(scope, BatchScope::Tagged);
  EXPECT_EQ(changes, 1);

  ui.click(body, radio_centre(0));
  EXPECT_EQ(scope, BatchScope::Current);
  ui.click(body, radio_centre(1));
  EXPECT_EQ(scope, BatchScope::Displayed);
  EXPECT_EQ(changes, 3);
}

TEST(ScopeSelector, ACountThatChangesUnderThePointerKeepsTheClick) {
  UiHarness ui;
  BatchScope scope = BatchScope::Current;
  size_t shown = 1;
  auto body = [&] { scope_selector(scope, shown++, 0); };  // another count every frame
  ui.frame(body, ImVec2(-1, -1), false);
  ui.click(body, radio_centre(1));
  EXPECT_EQ(scope, BatchScope::Displayed);
}

TEST(ScopeSelector, TaggedCountIsTheWholeFolderWhateverTheFilters) {
  AppState app;
  app.files = {"/f/a.jpg", "/f/b.jpg", "/f/c.jpg", "/f/d.jpg"};
  app.visible = {"/f/a.jpg"};  // b and c are hidden by a filter
  app.metas["/f/a.jpg"].tagged = true;
  app.metas["/f/b.jpg"].tagged = true;
  app.metas["/f/c.jpg"].stars = 3;              // a record, not tagged
  app.metas["/elsewhere/e.jpg"].tagged = true;  // not a photo of the folder
  EXPECT_EQ(tagged_count(app), 2u);
}

}  // namespace
}  // namespace vt
