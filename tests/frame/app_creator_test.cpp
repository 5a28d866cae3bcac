/*
 * Checks the program's start and end. app_creator gives an AppState in grid view, with no folder,
 * no style applied and a thumbnail size of 200, and starts a card watcher that sends its first
 * list on cards_rx without any frame asking. on_exit stops the decode work queue, sets the EXIF
 * scan's cancel flag and clears both handles, and a second call finds nothing left to stop.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "frame/app_creator.h"
#include "state/app_state.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

using namespace vt;
namespace fs = std::filesystem;

TEST(Lifecycle, CreatorStartsTheCardWatcherWithDefaults) {
  const test::TempDir roots;
  // The card is a folder under the root that holds DCIM. The one list entry must give that DCIM
  // path.
  fs::create_directories(roots.file("CARD/DCIM"));
  ::setenv("VANTELLE_CARD_ROOTS", roots.path().c_str(), 1);
  std::unique_ptr<AppState> app = app_creator();
  ::unsetenv("VANTELLE_CARD_ROOTS");
  EXPECT_EQ(app->view_mode, ViewMode::Grid);
  EXPECT_FALSE(app->folder.has_value());
  EXPECT_FALSE(app->style_applied);
  EXPECT_EQ(app->thumb_size, 200.0f);
  // The watcher's first list arrives without any frame asking for it.
  CardList cards;
  // wait_until keeps polling try_recv until a message comes, so the list checked is the first one
  // the watcher sent.
  ASSERT_TRUE(test::wait_until([&] { return app->cards_rx.try_recv(cards) == RecvStatus::Message; }))
      << "no card list";
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].dcim, roots.file("CARD/DCIM"));
}

TEST(Lifecycle, ExitStopsTheDecodeWorkersAndCancelsTheExifScan) {
  AppState app;
  auto queue = std::make_shared<WorkQueue>();
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  app.work_queue = queue;
  app.exif_scan_cancel = cancel;
  on_exit(app);
  EXPECT_TRUE(queue->stopped());
  EXPECT_TRUE(cancel->load());
  EXPECT_EQ(app.work_queue, nullptr);
  EXPECT_EQ(app.exif_scan_cancel, nullptr);
  on_exit(app);  // nothing left to stop: still fine
}
