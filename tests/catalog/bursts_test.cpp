#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "state/burst_step.h"
#include "catalog/bursts.h"
#include "catalog/displayed_list.h"
#include "support/test_clock.h"

namespace vt {
namespace {

using Bursts = std::vector<std::vector<std::string>>;

struct Shot {
  const char* name;
  std::optional<int64_t> ms;  // absent: a summary without capture time
};

ExifMap summaries(const std::vector<Shot>& shots) {
  ExifMap exif;
  for (const Shot& s : shots) exif["/f/" + std::string(s.name)].capture_ms = s.ms;
  return exif;
}

std::vector<std::string> paths(std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const char* n : names) out.push_back("/f/" + std::string(n));
  return out;
}

TEST(Bursts, ChainsNeighboursAtMost999MsApart) {
  const struct {
    const char* label;
    std::vector<Shot> shots;  // files are a.jpg, b.jpg, c.jpg, d.jpg in path order
    Bursts want;
  } cases[] = {
      {"999 ms: one burst", {{"a.jpg", 0}, {"b.jpg", 999}}, {paths({"a.jpg", "b.jpg"})}},
      {"1000 ms: two bursts", {{"a.jpg", 0}, {"b.jpg", 1000}}, {paths({"a.jpg"}), paths({"b.jpg"})}},
      {"a chain lasting 1.8 s",
       {{"a.jpg", 0}, {"b.jpg", 600}, {"c.jpg", 1200}, {"d.jpg", 1800}},
       {paths({"a.jpg", "b.jpg", "c.jpg", "d.jpg"})}},
      {"equal times keep path order", {{"b.jpg", 5000}, {"a.jpg", 5000}}, {paths({"a.jpg", "b.jpg"})}},
      {"earliest first, not path order",
       {{"b.jpg", 36000000}, {"a.jpg", 36000500}},
       {paths({"b.jpg", "a.jpg"})}},
      {"bursts in time order",
       {{"a.jpg", 2900}, {"b.jpg", 2000}, {"c.jpg", -5000}},
       {paths({"c.jpg"}), paths({"b.jpg", "a.jpg"})}},
      {"no capture time, no summary: in no burst",
       {{"a.jpg", 100}, {"b.jpg", std::nullopt}, {"d.jpg", 200}},
       {paths({"a.jpg", "d.jpg"})}},
      {"nothing to group", {{"a.jpg", std::nullopt}}, {}},
      {"extreme times do not wrap",
       {{"a.jpg", INT64_MIN}, {"b.jpg", INT64_MAX}},
       {paths({"a.jpg"}), paths({"b.jpg"})}},
      {"a summary of another folder is ignored", {{"z.jpg", 0}, {"a.jpg", 10}}, {paths({"a.jpg"})}},
  };
  const std::vector<std::string> files = paths({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
  for (const auto& c : cases) {
    const BurstGrouping g = compute_bursts(files, summaries(c.shots));
    EXPECT_EQ(g.bursts, c.want) << c.label;
    size_t indexed = 0;
    for (size_t i = 0; i < g.bursts.size(); ++i)
      for (const std::string& p : g.bursts[i]) {
        EXPECT_EQ(g.index.at(p), i) << c.label;
        ++indexed;
      }
    EXPECT_EQ(g.index.size(), indexed) << c.label;
  }
}

class RegroupBursts : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.drive(app);
    app.files = paths({"a.jpg", "b.jpg", "c.jpg"});
    app.visible = app.files;
    app.current = 0;
    app.exif["/f/a.jpg"].capture_ms = 0;
    app.exif["/f/b.jpg"].capture_ms = 400;
    app.bursts_dirty = true;
  }
  test::TestClock clock;
  AppState app;
};

TEST_F(RegroupBursts, WaitsHalfASecondAfterTheLastGrouping) {
  using namespace std::chrono_literals;
  app.last_burst_grouping = app.clock() - 499ms;
  regroup_bursts(app);
  EXPECT_TRUE(app.bursts_dirty);
  EXPECT_TRUE(app.bursts.empty());

  app.last_burst_grouping = app.clock() + 10s;  // a grouping "in the future" counts as just now
  regroup_bursts(app);
  EXPECT_TRUE(app.bursts_dirty);

  const Instant now = app.clock();
  app.last_burst_grouping = now - 500ms;
  regroup_bursts(app);
  EXPECT_FALSE(app.bursts_dirty);
  EXPECT_EQ(app.last_burst_grouping, now);
  EXPECT_EQ(app.bursts, (Bursts{paths({"a.jpg", "b.jpg"})}));
  EXPECT_FALSE(app.burst_index.contains("/f/c.jpg"));

  // Not dirty: nothing runs, however long ago the last grouping was.
  app.exif["/f/c.jpg"].capture_ms = 800;
  clock.advance(10s);
  regroup_bursts(app);
  EXPECT_EQ(app.bursts.size(), 1u);
  EXPECT_EQ(app.bursts[0].size(), 2u);
}

TEST_F(RegroupBursts, RefreshesTheListOnlyWhileGroupingIsOn) {
  using namespace std::chrono_literals;
  app.last_burst_grouping = app.clock() - 1s;
  regroup_bursts(app);
  EXPECT_EQ(app.visible, app.files);  // grouping off: the list is left as it is

  app.group_bursts = true;
  app.bursts_dirty = true;
  app.last_burst_grouping = app.clock() - 1s;
  regroup_bursts(app);
  // Only representatives; c.jpg has no capture time and is hidden too.
  EXPECT_EQ(app.visible, paths({"a.jpg"}));
}

}  // namespace
}  // namespace vt
