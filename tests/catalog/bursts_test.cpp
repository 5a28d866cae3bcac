/*
 * Tests how photos are grouped into bursts by capture time, which photos are rejected when one
 * photo of a burst is kept, the one-photo-per-shot compare list, and the throttled regrouping kept
 * in AppState. Small helpers turn names into paths under "/f/" and into EXIF summaries holding
 * only a capture time. Case tables feed compute_bursts, photos_to_reject and compare_shots. The
 * RegroupBursts fixture calls regroup_bursts on a prepared AppState and checks the dirty flag, the
 * time of the last grouping, the bursts and the visible list.
 */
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
#include "support/twin_folders.h"

namespace vt {
namespace {

using Bursts = std::vector<std::vector<std::string>>;

// One case row: a file name under /f/ and its capture time in milliseconds.
struct Shot {
  const char* name;
  std::optional<int64_t> ms;  // absent: a summary without capture time
};

// Every shot gets an entry, even one with no time, so a file can have a summary without capture
// time or no summary at all; both cases appear in the table below.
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

// Neighbours in time order join when their gap is at most 999 ms, so 0, 600, 1200, 1800 form one
// burst spanning 1.8 s. INT64_MIN to INT64_MAX is a gap that overflows int64 and must not wrap
// into a small one. z.jpg is not among the folder's files, so it joins nothing.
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
  // The same four files serve every case; summaries name only some of them.
  const std::vector<std::string> files = paths({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
  for (const auto& c : cases) {
    const BurstGrouping g = compute_bursts(files, summaries(c.shots));
    EXPECT_EQ(g.bursts, c.want) << c.label;
    // Each grouped path must map to its burst number, and the index size must equal the number of
    // grouped paths, so no ungrouped file is indexed.
    size_t indexed = 0;
    for (size_t i = 0; i < g.bursts.size(); ++i)
      for (const std::string& p : g.bursts[i]) {
        EXPECT_EQ(g.index.at(p), i) << c.label;
        ++indexed;
      }
    EXPECT_EQ(g.index.size(), indexed) << c.label;
  }
}

// The kept photo is the current one when it lies in the burst, else the one at strip_index, with
// an index past the end clamped to the last. For example, 7 in a strip of five keeps e.jpg and
// rejects the other four.
TEST(KeepPhoto, RejectsEveryOtherPhotoOfTheStrip) {
  const std::vector<std::string> burst = {"/f/a.jpg", "/f/b.jpg", "/f/c.jpg", "/f/d.jpg",
                                          "/f/e.jpg"};
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::optional<std::string> current;
    size_t strip_index;
    V want;
  };
  const Case cases[] = {
      {"the fourth is current", "/f/d.jpg", 3, {"/f/a.jpg", "/f/b.jpg", "/f/c.jpg", "/f/e.jpg"}},
      {"current wins over the strip position", "/f/b.jpg", 0,
       {"/f/a.jpg", "/f/c.jpg", "/f/d.jpg", "/f/e.jpg"}},
      {"current outside the burst keeps the strip's photo", "/f/other.jpg", 1,
       {"/f/a.jpg", "/f/c.jpg", "/f/d.jpg", "/f/e.jpg"}},
      {"no current photo keeps the strip's photo", std::nullopt, 2,
       {"/f/a.jpg", "/f/b.jpg", "/f/d.jpg", "/f/e.jpg"}},
      {"a position beyond the end keeps the last", "/f/other.jpg", 7,
       {"/f/a.jpg", "/f/b.jpg", "/f/c.jpg", "/f/d.jpg"}},
  };
  for (const auto& c : cases) EXPECT_EQ(photos_to_reject(burst, c.current, c.strip_index), c.want)
      << c.name;
  EXPECT_TRUE(photos_to_reject({}, std::string("/f/a.jpg"), 0).empty());
}

// The compare of a burst shows each shot once: the current photo for its own
// shot, the JPEG of every other shot that has one, else its RAW.
TEST(CompareShots, OnePhotoPerShot) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    V burst;
    const char* current;
    V want;
  };
  // A RAW and JPEG sharing a stem are one shot, matched whatever the extension's case (.jpeg,
  // .JPG). A shot sits where its first file appears: in CR2, 0002.JPG, 0001.JPG the first shot
  // comes first. The current photo's twin never appears.
  const Case cases[] = {
      {"three RAW+JPEG shots, the second shot's RAW current",
       paths({"IMG_0005.CR2", "IMG_0005.JPG", "IMG_0006.CR2", "IMG_0006.JPG", "IMG_0007.CR2",
              "IMG_0007.JPG"}),
       "IMG_0006.CR2", paths({"IMG_0005.JPG", "IMG_0006.CR2", "IMG_0007.JPG"})},
      {"three RAW+JPEG shots, the second shot's JPEG current",
       paths({"IMG_0005.CR2", "IMG_0005.JPG", "IMG_0006.CR2", "IMG_0006.JPG", "IMG_0007.CR2",
              "IMG_0007.JPG"}),
       "IMG_0006.JPG", paths({"IMG_0005.JPG", "IMG_0006.JPG", "IMG_0007.JPG"})},
      {"JPEG-only shots", paths({"a.jpg", "b.jpg", "c.jpg"}), "b.jpg", paths({"a.jpg", "b.jpg", "c.jpg"})},
      {"RAW-only shots", paths({"a.NEF", "b.NEF", "c.NEF"}), "c.NEF", paths({"a.NEF", "b.NEF", "c.NEF"})},
      {"a mix: a pair, a lone JPEG, a lone RAW, the current RAW's pair",
       paths({"IMG_0001.CR2", "IMG_0001.JPG", "IMG_0002.jpeg", "IMG_0003.NEF", "IMG_0004.JPG",
              "IMG_0004.NEF"}),
       "IMG_0004.NEF", paths({"IMG_0001.JPG", "IMG_0002.jpeg", "IMG_0003.NEF", "IMG_0004.NEF"})},
      {"the current RAW listed after its JPEG", paths({"a.JPG", "a.NEF", "b.JPG", "b.NEF"}), "a.NEF",
       paths({"a.NEF", "b.JPG"})},
      {"twins apart in time, another shot between them",
       paths({"IMG_0001.CR2", "IMG_0002.JPG", "IMG_0001.JPG"}), "IMG_0002.JPG",
       paths({"IMG_0001.JPG", "IMG_0002.JPG"})},
      {"current outside the burst: every shot by its JPEG", paths({"a.CR2", "a.JPG", "b.CR2", "b.JPG"}),
       "other.CR2", paths({"a.JPG", "b.JPG"})},
  };
  for (const auto& c : cases)
    EXPECT_EQ(compare_shots(c.burst, "/f/" + std::string(c.current)), c.want) << c.name;
  EXPECT_TRUE(compare_shots({}, "/f/a.jpg").empty());
}

// A RAW and its JPEG are one shot: a pair alone is no burst, and keeping one
// photo of a burst, or the AI's pick, keeps its twin and rejects the other
// shots' photos.
TEST(Bursts, TwinsAreOneShot) {
  // Each folder is checked twice. First the current photo decides, with strip index 0. Then there
  // is no current photo and the kept photo's strip position decides. Both must reject the same
  // photos.
  for (const test::TwinFolder& f : test::twin_folders()) {
    ExifMap exif;
    for (const auto& [name, ms] : f.photos) exif[test::in_folder(name)].capture_ms = ms;
    Bursts want;
    for (const auto& b : f.bursts) want.push_back(test::in_folder(b));
    EXPECT_EQ(compute_bursts(test::folder_files(f), exif).bursts, want) << f.label;

    const std::vector<std::string> burst = test::kept_burst(f);
    EXPECT_EQ(photos_to_reject(burst, test::in_folder(f.kept), 0), test::in_folder(f.keep_rejects))
        << f.label;
    // The strip's photo is kept when the current photo is outside the burst.
    for (size_t i = 0; i < burst.size(); ++i)
      if (burst[i] == test::in_folder(f.kept))
        EXPECT_EQ(photos_to_reject(burst, std::nullopt, i), test::in_folder(f.keep_rejects)) << f.label;
  }
}

// a.jpg and b.jpg are 400 ms apart and form one burst; c.jpg has no summary. bursts_dirty starts
// true, so only the time since the last grouping gates a run.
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

// 499 ms after the last grouping nothing runs, and neither does a last grouping set 10 s ahead. At
// exactly 500 ms the grouping runs, clears the dirty flag and stamps the time.
TEST_F(RegroupBursts, WaitsHalfASecondAfterTheLastGrouping) {
  using namespace std::chrono_literals;
  app.last_burst_grouping = app.clock() - 499ms;
  regroup_bursts(app);
  EXPECT_TRUE(app.bursts_dirty);
  EXPECT_TRUE(app.bursts.empty());

  app.last_burst_grouping = app.clock() + 10s;  // a grouping "in the future" counts as just now
  regroup_bursts(app);
  EXPECT_TRUE(app.bursts_dirty);

  // Taken before the call so it can be compared with the stamped time afterwards.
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

  // The earlier call cleared the dirty flag and stamped the time, so both are reset to let this
  // call run.
  app.group_bursts = true;
  app.bursts_dirty = true;
  app.last_burst_grouping = app.clock() - 1s;
  regroup_bursts(app);
  // Only representatives; c.jpg has no capture time and is hidden too.
  EXPECT_EQ(app.visible, paths({"a.jpg"}));
}

}  // namespace
}  // namespace vt
