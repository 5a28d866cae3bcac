// The folder read starts the thumbnail workers itself, so the first screen is
// decoded while the frame loop takes the read in; a read that is never taken
// in stops them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/app_state.h"
#include "app/catalog_ops.h"
#include "app/folder_load.h"
#include "app/folder_open.h"
#include "app/frame_steps.h"
#include "imaging/work_queue.h"
#include "open_wait.h"
#include "temp_dir.h"
#include "tiff_builder.h"

namespace vt {
namespace {

TEST(FolderReadThumbnails, TheFrameThatTakesTheReadInHasWhatTheWorkersMadeMeanwhile) {
  test::TempDir data, dir;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  // Files no decoder takes: each comes back at once as an error, which counts
  // as the photo's result like a thumbnail does.
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) test::write_file(dir.file(name), "not a photo");
  AppState app;
  auto wakes = std::make_shared<std::atomic<int>>(0);  // shared with the read's thread
  app.wake_frame_loop = [wakes] { ++*wakes; };
  open_folder(app, dir.path());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (*wakes == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  test::wait_folder_reads_ended();
  ASSERT_EQ(*wakes, 1);
  // The frame loop is slow to come back: the workers are not waiting for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // One frame: the folder is taken in, then the results.
  take_folder_load(app);
  take_in_results(app);
  ASSERT_EQ(app.folder, dir.path());
  EXPECT_EQ(app.decode_workers, 8u);
  EXPECT_EQ(app.thumbs_missing, 0u);
  EXPECT_EQ(app.thumb_errors.size(), 3u);
}

TEST(FolderReadThumbnails, WorkersOfAReadNotTakenInAreStopped) {
  auto dropped = std::make_shared<WorkQueue>(), replaced = std::make_shared<WorkQueue>(),
       taken = std::make_shared<WorkQueue>();
  {
    FolderThumbnails t;
    t.queue = dropped;
  }
  EXPECT_TRUE(dropped->stopped());

  FolderThumbnails a;
  a.queue = replaced;
  FolderThumbnails b = std::move(a);  // moved along: still running
  EXPECT_FALSE(replaced->stopped());
  b = FolderThumbnails{};
  EXPECT_TRUE(replaced->stopped());

  {
    FolderLoad load;
    load.thumbnails.queue = taken;
    std::shared_ptr<WorkQueue> in_use = std::move(load.thumbnails.queue);  // as the frame takes it in
  }
  EXPECT_FALSE(taken->stopped());
}

}  // namespace
}  // namespace vt
