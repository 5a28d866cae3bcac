// "✓ Garder cette photo": the records it writes (which photos it rejects is
// tested with photos_to_reject, in tests/catalog/bursts_test.cpp).
#include <gtest/gtest.h>

#include "state/app_state.h"
#include "state/record_edits.h"
#include "support/shown_photos.h"

namespace vt {
namespace {

using test::photos;
using test::show;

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
