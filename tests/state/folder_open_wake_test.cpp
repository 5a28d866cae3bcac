#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "state/app_state.h"
#include "frame/bar_texts.h"
#include "state/folder_open.h"
#include "support/open_wait.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// The frame loop sleeps while a folder is read: the read itself must end that
// sleep once its result can be taken in, and the loop only looks rarely.
TEST(FolderLoadWake, TheReadWakesTheLoopOnceItsResultIsThere) {
  const test::TempDir dir;
  std::ofstream(dir.file("a.jpg")) << "x";
  AppState app;
  auto wakes = std::make_shared<std::atomic<int>>(0);  // the read's thread may outlive a failed test
  app.wake_frame_loop = [wakes] { ++*wakes; };
  open_folder(app, dir.path());
  EXPECT_GE(folder_load_wake(app).after_ms, 200);  // the loop does not poll the read
  ASSERT_TRUE(test::wait_until([&] { return *wakes > 0; })) << "the read never ended";
  ASSERT_EQ(*wakes, 1);
  take_folder_load(app);  // at once: the result was sent before the wake
  EXPECT_EQ(app.folder, dir.path());
  test::wait_folder_reads_ended();
}

// From the click on, the top bar names the folder being read, although no
// folder is open until its list comes in.
TEST(FolderLoadWake, TheBarNamesTheFolderBeingRead) {
  const test::TempDir dir;
  AppState app;
  EXPECT_EQ(shown_folder(app), std::nullopt);
  open_folder(app, dir.path());  // not taken in before the frame looks
  EXPECT_FALSE(app.folder.has_value());
  EXPECT_EQ(shown_folder(app), dir.path());
  test::wait_folder_taken_in(app);
  test::wait_folder_reads_ended();
  EXPECT_EQ(app.folder, dir.path());
  EXPECT_EQ(shown_folder(app), dir.path());
}

}  // namespace
}  // namespace vt
