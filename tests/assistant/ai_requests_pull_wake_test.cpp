// A model download wakes the frame loop with each progress text and its end,
// and asks for no frame in between: the window stays still while the server
// sends nothing.
#include <gtest/gtest.h>

#include <atomic>

#include "support/ai_ui_fixture.h"
#include "frame/app_creator.h"
#include "frame/update.h"
#include "support/headless_ui.h"
#include "support/wait_until.h"

namespace vt {
namespace {

using fake_ai::Gate;
using fake_ai::Piece;
using fake_ai::Reply;

// The frame loop without a window: it draws a frame when the last one asked
// for one or when a wake came since that frame began, and otherwise sleeps
// until a wake comes (no input is ever given).
struct Loop {
  AppState& app;
  std::atomic<int>& wakes;
  RepaintPlan plan = RepaintPlan::at_once();
  int seen = 0;    // wakes counted when the last frame began
  int frames = 0;  // frames drawn

  bool due() const { return plan != RepaintPlan::idle() || wakes.load() != seen; }
  void frame() {
    seen = wakes.load();
    ImGui::NewFrame();
    plan = update(app);
    ImGui::Render();
    ++frames;
  }
  // Draws the frames that are due, at most `limit`; returns how many.
  int settle(int limit = 20) {
    const int before = frames;
    while (due() && frames - before < limit) frame();
    return frames - before;
  }
  // Sleeps as the loop does until a wake, then draws what is due.
  bool wake_and_settle() {
    if (!test::wait_until([&] { return due(); })) return false;
    settle();
    return true;
  }
};

TEST(ModelPullFrames, ADownloadWithoutProgressDrawsNoFrame) {
  test::make_headless_context();
  fake_ai::FakeAiServer server;
  auto first = std::make_shared<Gate>(), last = std::make_shared<Gate>();
  Reply reply;
  reply.pieces.push_back(Piece{R"({"status":"pulling 1703","total":1000,"completed":500})" "\n", 0, first});
  reply.pieces.push_back(Piece{R"({"status":"success"})" "\n", 0, last});
  server.script("/api/pull", {reply});
  std::atomic<int> wakes{0};
  {
    AppState app;
    wake_on_results(app, [&] { ++wakes; });
    app.last_develop_change = Clock::now() - std::chrono::hours(1);  // no develop settling
    test::go_online(app, server);  // its worker idle
    app.selected_model = "llava:7b";
    Loop loop{app, wakes};
    loop.settle();
    ASSERT_FALSE(loop.due()) << "an idle window draws frames";

    start_model_pull(app);  // as the "⬇ Pull" button does inside a frame
    loop.frame();
    ASSERT_TRUE(app.pulling_model);
    // The request is out; the server sends nothing yet.
    ASSERT_TRUE(test::wait_until([&] {
      for (const fake_ai::Request& r : server.requests())
        if (r.target == "/api/pull") return true;
      return false;
    }));
    loop.settle();
    EXPECT_FALSE(loop.due());
    const int still = loop.frames;
    EXPECT_EQ(loop.settle(), 0) << "frames drawn while the download had nothing new";

    first->open();
    ASSERT_TRUE(loop.wake_and_settle());
    ASSERT_TRUE(test::wait_until([&] {
      loop.settle();
      return app.pull_status == "pulling 1703 — 50%";
    }));
    EXPECT_GT(loop.frames, still);
    EXPECT_TRUE(app.pulling_model);
    EXPECT_FALSE(loop.due()) << "frames go on after the progress was shown";

    last->open();
    ASSERT_TRUE(test::wait_until([&] {
      loop.settle();
      return !app.pulling_model;
    }));
    EXPECT_EQ(app.pull_status, "Terminé ✓");
    loop.settle();
    EXPECT_EQ(loop.plan, RepaintPlan::idle()) << "frames go on after the download";
  }
  ImGui::DestroyContext();
}

}  // namespace
}  // namespace vt
