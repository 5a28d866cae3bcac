#pragma once
// Holds one folder's read at one of its steps until the test lets it go, so
// that what the test does meanwhile comes in a known order. The read's thread
// shares the gate's state: it may outlive the gate without harm.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "state/folder_load.h"

namespace vt::test {

class ReadGate {
 public:
  ReadGate(FolderReadStep step, std::string folder) : state_(std::make_shared<State>()) {
    state_->step = step;
    state_->folder = std::move(folder);
  }
  ~ReadGate() { release(); }  // a test that failed half-way lets the read end
  ReadGate(const ReadGate&) = delete;
  ReadGate& operator=(const ReadGate&) = delete;

  // For `AppState.folder_read_hook`.
  FolderReadHook hook() const {
    return [s = state_](FolderReadStep step, const std::string& folder) {
      if (step != s->step || folder != s->folder) return;
      std::unique_lock lock(s->mutex);
      s->reached = true;
      s->changed.notify_all();
      s->changed.wait(lock, [&] { return s->open; });
    };
  }

  // Whether the read got to the step (10 s at most).
  bool wait_reached() {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return state_->reached; });
  }

  void release() {
    std::lock_guard lock(state_->mutex);
    state_->open = true;
    state_->changed.notify_all();
  }

 private:
  struct State {
    FolderReadStep step{};
    std::string folder;
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false, open = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace vt::test
