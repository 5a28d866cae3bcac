// The photos a batch window's scope names, each with a copy of its record.
#include <gtest/gtest.h>

#include "state/app_state.h"
#include "state/job_ops.h"

namespace vt {
namespace {

std::vector<std::string> paths_of(const std::vector<PhotoEntry>& t) {
  std::vector<std::string> out;
  for (const PhotoEntry& e : t) out.push_back(e.path);
  return out;
}

// The count the windows show every frame is the length of the list a start takes.
void expect_counts_match(const AppState& app) {
  for (BatchScope s : {BatchScope::Current, BatchScope::Displayed, BatchScope::Tagged})
    EXPECT_EQ(batch_target_count(app, s), batch_targets(app, s).size()) << int(s);
}

// Existence as a file system that ignores letter case answers it.
TEST(BatchTargets, EachScopeWithCopiesOfTheRecords) {
  AppState app;
  expect_counts_match(app);
  EXPECT_TRUE(batch_targets(app, BatchScope::Current).empty());
  EXPECT_TRUE(batch_targets(app, BatchScope::Tagged).empty());
  app.files = {"/f/a.jpg", "/f/b.jpg", "/f/c.jpg", "/f/d.jpg"};
  app.visible = {"/f/c.jpg", "/f/a.jpg"};  // filtered and sorted by rating
  app.current = 1;
  app.metas["/f/c.jpg"].stars = 5;
  app.metas["/f/d.jpg"].tagged = true;  // hidden by the filters, still a target
  app.metas["/f/b.jpg"].tagged = true;
  expect_counts_match(app);
  EXPECT_EQ(paths_of(batch_targets(app, BatchScope::Displayed)), app.visible);
  EXPECT_EQ(paths_of(batch_targets(app, BatchScope::Tagged)), (std::vector<std::string>{"/f/b.jpg", "/f/d.jpg"}));
  EXPECT_EQ(paths_of(batch_targets(app, BatchScope(7))), (std::vector<std::string>{"/f/b.jpg", "/f/d.jpg"}));
  const auto current = batch_targets(app, BatchScope::Current);
  EXPECT_EQ(paths_of(current), std::vector<std::string>{"/f/a.jpg"});
  EXPECT_EQ(current[0].meta, ImageMeta{});  // no record: the default one, none inserted
  EXPECT_FALSE(app.metas.count("/f/a.jpg"));
  const auto displayed = batch_targets(app, BatchScope::Displayed);
  app.metas["/f/c.jpg"].stars = 1;  // later edits do not reach the list
  EXPECT_EQ(displayed[0].meta.stars, 5);
  // The compare view's selected pane is the current photo.
  app.view_mode = ViewMode::Compare;
  app.compare_list = {"/f/d.jpg", "/f/b.jpg"};
  app.compare_selected = 1;
  EXPECT_EQ(paths_of(batch_targets(app, BatchScope::Current)), std::vector<std::string>{"/f/b.jpg"});
  expect_counts_match(app);
}

}  // namespace
}  // namespace vt
