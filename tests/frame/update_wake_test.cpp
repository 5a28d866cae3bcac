// Awaited results wake the frame loop: while the frame only waits for them it
// asks for no frame, and what is already there to take in asks for one at once.
#include <gtest/gtest.h>

#include "frame/app_creator.h"
#include "state/intake.h"
#include "state/repaint.h"
#include "frame/update.h"
#include "support/app_fixture.h"

namespace vt {
namespace {

using test::photo;
using test::show_photos;
using test::tiny_image;

RepaintPlan plan_of(const AppState& app) { return plan_repaint(repaint_reasons(app)); }

TEST(FrameWake, EveryPermanentResultChannelWakesTheLoop) {
  AppState app;
  int wakes = 0;
  wake_on_results(app, [&] { ++wakes; });
  app.frame_wake->rearm();
  app.preview_tx.send(DecodeResult{photo(0), tiny_image(), {}, nullptr});
  EXPECT_EQ(wakes, 1) << "preview";
  app.frame_wake->rearm();
  app.exif_tx.send(ExifResult(photo(0), {}));
  EXPECT_EQ(wakes, 2) << "EXIF";
  app.frame_wake->rearm();
  app.auto_tx.send(DevelopResult{photo(0), {}, nullptr});
  EXPECT_EQ(wakes, 3) << "automatic develop";
  app.frame_wake->rearm();
  app.develop_tx.send(DevelopResult{photo(0), {}, nullptr});
  EXPECT_EQ(wakes, 4) << "full-size develop";
}

TEST(FrameWake, ResultsSentBeforeTheFrameRearmsWakeOnce) {
  AppState app;
  int wakes = 0;
  wake_on_results(app, [&] { ++wakes; });
  app.frame_wake->rearm();
  app.preview_tx.send(DecodeResult{photo(0), tiny_image(), {}, nullptr});
  app.exif_tx.send(ExifResult(photo(1), {}));
  app.exif_tx.send(ExifResult(photo(2), {}));
  EXPECT_EQ(wakes, 1);
  app.frame_wake->rearm();  // the frame that takes them in
  app.exif_tx.send(ExifResult(photo(3), {}));
  EXPECT_EQ(wakes, 2);
}

struct AwaitedPlan : ::testing::Test {
  AppState app;
  Sender<DecodeResult> thumbs = test::open_thumbnail_channel(app);
  void thumb(size_t i) { thumbs.send(DecodeResult{photo(i), tiny_image(), {}, nullptr}); }
};

TEST_F(AwaitedPlan, OnlyAwaitedResultsAskForNoFrame) {
  show_photos(app, 3);
  app.thumbs_missing = 3;
  app.pending_previews.insert(photo(0));
  app.pending_exif.insert(photo(0));
  app.pending_auto.insert(photo(0));
  app.develop_hi_busy = true;
  EXPECT_EQ(plan_of(app), RepaintPlan::idle());
}

TEST_F(AwaitedPlan, QueuedThumbnailsAskForTheNextFrameUntilAllAreTakenIn) {
  show_photos(app, 41);
  app.thumbs_missing = 41;
  for (size_t i = 0; i < 40; ++i) thumb(i);
  EXPECT_EQ(plan_of(app), RepaintPlan::at_once());
  take_in_results(app);  // 32 at most: the others wait
  EXPECT_EQ(plan_of(app), RepaintPlan::at_once());
  for (int frame = 0; frame < 40 && app.thumbs_missing > 1; ++frame) {
    EXPECT_EQ(plan_of(app), RepaintPlan::at_once()) << "frame " << frame;
    take_in_results(app);
  }
  EXPECT_EQ(app.thumbs_missing, 1u);
  EXPECT_EQ(plan_of(app), RepaintPlan::idle());  // the last one wakes the loop when it comes
}

TEST_F(AwaitedPlan, ADraggedSliderAsksForFrames) {
  show_photos(app, 1);
  app.thumbs_missing = 1;
  app.slider_dragging = true;
  EXPECT_EQ(plan_of(app), RepaintPlan::at_once());
}

}  // namespace
}  // namespace vt
