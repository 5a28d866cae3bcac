// The folder read starts the thumbnail workers itself, so the first screen is
// decoded while the frame loop takes the read in; a read that is never taken
// in stops them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "state/folder_load.h"
#include "state/folder_open.h"
#include "state/intake.h"
#include "state/previews.h"
#include "imaging/jpeg_codec.h"
#include "imaging/thumb_cache.h"
#include "imaging/work_queue.h"
#include "support/open_wait.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/tiff_builder.h"
#include "support/wait_until.h"

namespace vt {
namespace {

TEST(FolderReadThumbnails, TheFrameThatTakesTheReadInHasWhatTheWorkersMadeMeanwhile) {
  test::TempDir data, dir;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  // Files no decoder takes: each comes back at once as an error, which counts
  // as the photo's result like a thumbnail does.
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) test::write_file(dir.file(name), "not a photo");
  AppState app;
  test::TestClock{}.drive(app);  // the frame's upload time never runs out
  auto wakes = std::make_shared<std::atomic<int>>(0);  // the read's thread may outlive a failed test
  app.wake_frame_loop = [wakes] { ++*wakes; };
  open_folder(app, dir.path());
  ASSERT_TRUE(test::wait_until([&] { return *wakes > 0; })) << "the read never ended";
  EXPECT_EQ(*wakes, 1);
  test::wait_folder_reads_ended();

  // The frame loop is slow to come back: the test holds the read's result
  // until its workers have made all three results, then hands both on as they
  // were, so the frame below meets them in this order however the threads run.
  FolderLoad load;
  ASSERT_EQ(app.folder_load->rx.try_recv(load), RecvStatus::Message);
  ASSERT_TRUE(load.thumbnails.rx) << "the read started no workers";
  std::vector<DecodeResult> made;
  ASSERT_TRUE(test::wait_until([&] {
    for (DecodeResult r; load.thumbnails.rx->try_recv(r) == RecvStatus::Message;) made.push_back(std::move(r));
    return made.size() >= 3;
  })) << made.size() << " results from the read's workers";
  auto [made_tx, made_rx] = channel<DecodeResult>();
  for (DecodeResult& r : made) made_tx.send(std::move(r));
  load.thumbnails.rx = std::move(made_rx);
  auto [load_tx, load_rx] = channel<FolderLoad>();
  load_tx.send(std::move(load));
  app.folder_load->rx = std::move(load_rx);

  // One frame: the folder is taken in, then the results.
  take_folder_load(app);
  take_in_results(app);
  ASSERT_EQ(app.folder, dir.path());
  EXPECT_EQ(app.decode_workers, 8u);
  EXPECT_EQ(app.thumbs_missing, 0u);
  EXPECT_EQ(app.thumb_errors.size(), 3u);
}

void write_photo(const std::string& path) {
  PixelImage rgb{640, 480, 3, std::vector<uint8_t>(640 * 480 * 3, 90)};
  auto jpeg = encode_jpeg_rgb(rgb, 90, true);
  ASSERT_TRUE(jpeg) << jpeg.error;
  test::write_file(path, std::string(jpeg.value->begin(), jpeg.value->end()));
}

// The read asks for its first photo's preview on the window's behalf, before
// its workers start: that decode makes the photo's thumbnail too, the preview
// is pending once the read is taken in (unless a slow frame took its result in
// first), and every thumbnail arrives.
TEST(FolderReadThumbnails, TheReadStartsItsFirstPhotosPreviewWhichMakesItsThumbnail) {
  for (const bool preview_first : {false, true}) {
    SCOPED_TRACE(preview_first ? "the preview taken in before the read" : "the read taken in first");
    test::TempDir data, dir;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) write_photo(dir.file(name));
    const std::string first = dir.file("a.jpg");
    AppState app;
    test::TestClock{}.drive(app);
    open_folder(app, dir.path());
    test::wait_folder_reads_ended();
    if (preview_first)
      ASSERT_TRUE(test::wait_until([&] {
        poll_decoded(app);
        return app.preview_lru.contains(first);
      }));
    test::wait_folder_taken_in(app);
    EXPECT_EQ(app.pending_previews.count(first), preview_first ? 0u : 1u);
    ASSERT_TRUE(test::wait_until([&] {
      take_in_results(app);
      return app.thumbs_missing == 0 && app.pending_previews.empty();
    })) << app.thumbs_missing << " thumbnails missing, " << app.pending_previews.size() << " previews pending";
    EXPECT_TRUE(app.preview_lru.contains(first));
    EXPECT_EQ(app.thumb_textures.size(), 3u);
    EXPECT_FALSE(thumbnail_wanted(first));
    EXPECT_EQ(app.work_queue->aside_count(), 0u);
  }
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
