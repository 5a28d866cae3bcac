#include <gtest/gtest.h>

#include <random>

#include "state/displayed_list.h"
#include "state/intake.h"
#include "state/thumb_residency.h"
#include "support/app_fixture.h"
#include "support/queue_picks.h"

namespace vt {
namespace {

using test::open_thumbnail_channel;
using test::photo;
using test::show_photos;
using test::tiny_image;

// A large folder whose thumbnails all arrive while the grid shows its top rows.
struct Residency : ::testing::Test {
  static constexpr size_t kPhotos = 2400;
  AppState app;
  Sender<DecodeResult> thumbs;
  void SetUp() override {
    thumbs = open_thumbnail_channel(app);
    show_photos(app, kPhotos);
    app.thumbs_missing = kPhotos;
    set_thumb_window(app, 0, 30);
    for (size_t i = 0; i < kPhotos; ++i) thumbs.send(DecodeResult{photo(i), tiny_image(), {}, nullptr});
    for (size_t f = 0; f < kPhotos / 32 + 1; ++f) take_in_results(app);
  }
};

TEST_F(Residency, TexturesStayWithinTheBudgetAndNearTheView) {
  EXPECT_LE(app.thumb_textures.size(), kThumbTextureBudget);
  for (size_t i = 0; i < 30; ++i) EXPECT_TRUE(app.thumb_textures.count(photo(i))) << i;
  EXPECT_FALSE(app.thumb_textures.count(photo(kPhotos - 1)));
  // Evicted thumbnails are done: nothing is missing, and a refresh queues no work.
  EXPECT_EQ(app.thumbs_missing, 0u);
  refresh_visible(app);
  EXPECT_EQ(app.thumbs_missing, 0u);
  EXPECT_EQ(app.work_queue->pending_count(), 0u);
}

TEST_F(Residency, ScrollingBackQueuesEvictedThumbnailsOnce) {
  const size_t far = kPhotos - 30;
  ASSERT_FALSE(app.thumb_textures.count(photo(far)));
  set_thumb_window(app, far, kPhotos);  // as the grid does once scrolled there
  app.work_queue->set_window(far, kPhotos);
  EXPECT_TRUE(requeue_evicted_thumbs(app));
  const size_t queued = app.work_queue->pending_count();
  EXPECT_GE(queued, 30u);
  EXPECT_EQ(test::try_take_next(*app.work_queue), photo(far));  // the window comes first
  EXPECT_TRUE(requeue_evicted_thumbs(app));  // still waiting, but not queued twice
  EXPECT_EQ(app.work_queue->pending_count(), queued - 1);
  // Their results come back as textures again, although the budget is full.
  for (size_t i = far; i < kPhotos; ++i) thumbs.send(DecodeResult{photo(i), tiny_image(), {}, nullptr});
  take_in_results(app);
  for (size_t i = far; i < kPhotos; ++i) EXPECT_TRUE(app.thumb_textures.count(photo(i))) << i;
  EXPECT_LE(app.thumb_textures.size(), kThumbTextureBudget);
}

TEST_F(Residency, ANewFolderQueueForgetsWhatArrived) {
  ASSERT_FALSE(app.thumb_textures.count(photo(kPhotos - 1)));
  EXPECT_FALSE(thumb_missing(app, photo(kPhotos - 1)));
  app.work_queue = std::make_shared<WorkQueue>();  // the same folder opened again
  app.thumb_textures.clear();
  EXPECT_TRUE(thumb_missing(app, photo(kPhotos - 1)));
  EXPECT_EQ(count_missing_thumbs(app), kPhotos);
}

// Where the budget cannot hold the folder, only what lies near the view is
// uploaded, also before the budget fills; a smaller folder keeps everything.
TEST(ResidencyUploads, FarThumbnailsWaitOnlyInFoldersLargerThanTheBudget) {
  struct Case {
    size_t photos, resident;
  };
  // Window [0, 30): kept are positions below 30 + 600.
  for (const Case c : {Case{kThumbTextureBudget, kThumbTextureBudget}, Case{kThumbTextureBudget + 1, 630}}) {
    AppState app;
    const Sender<DecodeResult> tx = open_thumbnail_channel(app);
    show_photos(app, c.photos);
    set_thumb_window(app, 0, 30);
    for (size_t i = 0; i < c.photos; ++i) tx.send(DecodeResult{photo(i), tiny_image(), {}, nullptr});
    for (size_t f = 0; f < c.photos / 32 + 1; ++f) take_in_results(app);
    EXPECT_EQ(app.thumb_textures.size(), c.resident) << c.photos;
    EXPECT_TRUE(app.thumb_textures.count(photo(c.resident - 1))) << c.photos;
    EXPECT_EQ(app.thumbs_missing, 0u) << c.photos;
  }
}

// The intake keeps the count of missing thumbnails from its results alone:
// after every frame it equals a full count, whatever mix arrives (errors,
// photos no longer displayed, one photo twice, thumbnails that already came)
// and however the displayed list changed between two frames.
TEST(MissingCount, EqualsAFullCountAfterEveryFrame) {
  constexpr size_t kPhotos = 300;
  AppState app;
  const Sender<DecodeResult> tx = open_thumbnail_channel(app);
  show_photos(app, kPhotos);
  refresh_visible(app);
  std::mt19937 rng(7);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  for (int frame = 0; frame < 400; ++frame) {
    switch (pick(12)) {
      case 0: {  // a filter: a random part of the folder displayed
        const size_t from = pick(kPhotos), to = from + pick(kPhotos - from) + 1;
        app.files.clear();
        for (size_t i = from; i < to; ++i) app.files.push_back(photo(i));
        refresh_visible(app);
        break;
      }
      case 1:  // the list replaced without a refresh, as the views' tests do
        app.visible.assign(app.visible.begin(), app.visible.begin() + pick(app.visible.size() + 1));
        break;
      case 2:  // the folder opened again: nothing has arrived for the new queue
        app.work_queue = std::make_shared<WorkQueue>();
        app.thumb_textures.clear();
        app.thumb_errors.clear();
        break;
    }
    const size_t results = 1 + pick(40);  // more than a frame takes, at times
    for (size_t i = 0; i < results; ++i) {
      const std::string path = photo(pick(kPhotos));
      if (pick(6) == 0) {
        tx.send(DecodeResult{path, nullptr, "fichier illisible", nullptr});
      } else {
        tx.send(DecodeResult{path, tiny_image(), {}, nullptr});
      }
    }
    take_in_results(app);
    ASSERT_EQ(app.thumbs_missing, count_missing_thumbs(app)) << "frame " << frame;
  }
}

}  // namespace
}  // namespace vt
