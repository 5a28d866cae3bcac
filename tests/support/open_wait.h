#pragma once
// Opening a folder reads it in the background and the frame takes it in; tests
// that go on with the folder open wait for that, stepping as the frame does.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "state/app_state.h"
#include "state/folder_load.h"
#include "state/folder_open.h"
#include "support/wait_until.h"

namespace vt::test {

// Steps `take_folder_load` until no folder is being read.
inline void wait_folder_taken_in(AppState& app) {
  const auto deadline = std::chrono::steady_clock::now() + kWorkerDeadline;
  for (take_folder_load(app); app.folder_load; take_folder_load(app)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "folder still being read";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits until no folder read runs, cancelled ones included (10 s at most): a
// read never outlives the folders and state of the test that started it.
inline void wait_folder_reads_ended() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (folder_reads_running() != 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "a folder read is still running";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

inline void open_folder_now(AppState& app, const std::string& dir) {
  open_folder(app, dir);
  wait_folder_taken_in(app);
  wait_folder_reads_ended();
}

}  // namespace vt::test
