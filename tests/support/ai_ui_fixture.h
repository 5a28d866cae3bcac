#pragma once
// The application state of the AI tests, pointed at a fake AI server, and
// a way to run the frame's AI step until something has happened.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "support/ai_support.h"
#include "support/temp_dir.h"
#include "assistant/ai_ops.h"
#include "state/app_state.h"
#include "assistant/ai_step.h"
#include "fake_ai/fake_ai_server.h"
#include "support/test_clock.h"

namespace vt::test {

inline const char* kTags =
    R"({"models":[{"name":42},{"name":"mistral:7b","size":4100000000},)"
    R"({"name":"x:vl","size":-1},{"name":"llava:13b","size":8000000000}]})";

// Runs poll_ai until `done` holds; false when it never did.
inline bool poll_until(AppState& app, const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = kWorkerDeadline) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    poll_ai(app);
    if (done()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

using test::TempDir;

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// An application state whose AI server is `server`, already found Online
// with its worker running and `model` chosen. Its clock stands still: the
// probe comes again only when a test asks for it, however long the test runs.
inline void go_online(AppState& app, fake_ai::FakeAiServer& server, const char* tags = kTags) {
  TestClock{}.drive(app);
  server.script("/api/tags", {fake_ai::body_reply(200, tags)});
  app.ai_url = server.url();
  poll_ai(app);
}

}  // namespace vt::test
