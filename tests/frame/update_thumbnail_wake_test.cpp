// An opened folder's thumbnail workers wake the frame loop with each result,
// so the loop sleeps while they decode.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "frame/app_creator.h"
#include "state/app_state.h"
#include "state/intake.h"
#include "state/repaint.h"
#include "frame/update.h"
#include "support/open_wait.h"
#include "support/temp_dir.h"
#include "support/tiff_builder.h"

namespace vt {
namespace {

// Steps `step` until `done` holds (10 s at most).
template <class Done, class Step>
bool await(Done done, Step step) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(ThumbnailWake, EachResultOfAnOpenedFoldersWorkersWakesTheLoop) {
  test::TempDir data, dir;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  // No decoder takes it: its result is an error text, at once.
  const std::string photo = dir.file("a.jpg");
  test::write_file(photo, "not a photo");
  AppState app;
  std::atomic<int> wakes{0};
  wake_on_results(app, [&] { ++wakes; });
  test::open_folder_now(app, dir.path());
  // Its thumbnail and its EXIF summary, the folder's first results.
  ASSERT_TRUE(await([&] { return app.thumb_errors.count(photo) == 1 && app.exif.count(photo) == 1; },
                    [&] { take_in_results(app); }));

  // The frame has taken everything in and rearmed: it waits for the workers.
  app.frame_wake->rearm();
  app.thumb_errors.clear();
  app.thumbs_missing = 1;
  EXPECT_EQ(plan_repaint(repaint_reasons(app)), RepaintPlan::idle());
  const int before = wakes;
  app.work_queue->add({{0, photo}});
  ASSERT_TRUE(await([&] { return wakes > before; }, [] {})) << "the result did not wake the loop";
  EXPECT_EQ(wakes, before + 1);
  EXPECT_EQ(plan_repaint(repaint_reasons(app)), RepaintPlan::at_once());  // it waits to be taken in
  take_in_results(app);
  EXPECT_EQ(app.thumb_errors.count(photo), 1u);
}

}  // namespace
}  // namespace vt
