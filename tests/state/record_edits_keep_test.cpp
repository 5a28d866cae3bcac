// "✓ Garder cette photo": which photos of the strip it rejects, and the
// records it writes.
#include <gtest/gtest.h>

#include "state/app_state.h"
#include "state/record_edits.h"

namespace vt {
namespace {

std::vector<std::string> photos(size_t n, const char* stem) {
  std::vector<std::string> v;
  for (size_t i = 0; i < n; ++i) v.push_back(std::string("/f/") + stem + std::to_string(i) + ".jpg");
  return v;
}

// A folder whose displayed list is `files`, every photo shown.
void show(AppState& app, const std::vector<std::string>& files, std::optional<size_t> current) {
  app.files = files;
  app.visible = files;
  app.current = current;
}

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

TEST(KeepStripPhoto, RejectsTheRestOfTheBurst) {
  AppState app;
  const auto burst = photos(5, "b");
  show(app, burst, 0);
  app.strip_burst = burst;
  app.strip_index = 3;
  app.metas[burst[3]].reject = true;  // a rejected keeper stays rejected
  app.filters.reject_mode = RejectMode::Hide;
  keep_strip_photo(app);
  for (size_t i = 0; i < burst.size(); ++i) EXPECT_TRUE(app.metas[burst[i]].reject) << i;
  EXPECT_TRUE(app.sidecar_dirty && app.xmp_dirty);
  EXPECT_TRUE(app.visible.empty());  // every photo is rejected and hidden now

  AppState fresh;
  show(fresh, burst, 0);
  fresh.strip_burst = burst;
  fresh.strip_index = 3;
  keep_strip_photo(fresh);
  EXPECT_FALSE(fresh.metas[burst[3]].reject);
  EXPECT_EQ(fresh.metas.size(), 5u);
}

TEST(KeepStripPhoto, CurrentPhotoOutsideTheBurstKeepsTheStripPhoto) {
  AppState app;
  const auto burst = photos(3, "b");
  show(app, photos(2, "other"), 0);
  app.strip_burst = burst;
  app.strip_index = 1;
  app.view_mode = ViewMode::Compare;  // the selected pane is not in the burst
  app.compare_list = photos(2, "other");
  keep_strip_photo(app);
  EXPECT_TRUE(app.metas[burst[0]].reject);
  EXPECT_FALSE(app.metas[burst[1]].reject);
  EXPECT_TRUE(app.metas[burst[2]].reject);
  EXPECT_FALSE(app.metas.count("/f/other0.jpg"));
}

TEST(KeepStripPhoto, NothingWithoutABurst) {
  AppState app;
  show(app, photos(3, "p"), 0);
  keep_strip_photo(app);
  EXPECT_TRUE(app.metas.empty());
  EXPECT_FALSE(app.sidecar_dirty);
}

}  // namespace
}  // namespace vt
