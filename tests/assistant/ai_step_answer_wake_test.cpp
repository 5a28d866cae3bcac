// An AI answer never waits for input: one that comes after the frame took
// the AI's messages in, while the frame plans the next one, wakes the loop;
// the next frame applies and shows it, and the exit saves it even when no
// frame came after it.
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

SharedImage grey_image() {
  auto img = std::make_shared<ColorImage>();
  img->width = 64;
  img->height = 48;
  img->rgba.assign(size_t(64) * 48 * 4, 128);
  return img;
}

struct AnswerWake : ::testing::Test {
  std::atomic<int> wakes{0};  // empty events posted to the loop
  fake_ai::FakeAiServer server;
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();  // holds the whole answer back
  test::TempDir dir;
  std::string photo = dir.file("IMG_1.jpg");
  AppState app;

  AnswerWake() {
    test::make_headless_context();
    wake_on_results(app, [this] { ++wakes; });
    app.last_develop_change = Clock::now() - std::chrono::hours(1);  // no develop settling
    fake_ai::Reply answer = fake_ai::chat_reply({"Un port ", "au matin."});
    answer.pieces.front().gate = gate;
    server.script("/api/chat", {answer});
    app.folder = dir.path();
    app.files = {photo};
    app.visible = app.files;
    test::go_online(app, server);
    app.full_images[photo] = grey_image();
  }
  ~AnswerWake() override {
    gate->open();
    ImGui::DestroyContext();
  }

  RepaintPlan frame() {
    ImGui::NewFrame();
    const RepaintPlan plan = update(app);
    ImGui::Render();
    return plan;
  }
  size_t pending() const { return app.ai_worker->pending->load(); }
  bool described() const {
    auto it = app.metas.find(photo);
    return it != app.metas.end() && it->second.ai_description == "Un port au matin.";
  }
  // The worker answers and counts its job off before the test goes on.
  void let_answer() {
    gate->open();
    ASSERT_TRUE(test::wait_until([&] { return pending() == 0; }));
  }
  std::string json() const { return test::read_file(dir.file(".vantelle.json")); }
};

TEST_F(AnswerWake, AnAnswerThatComesWhileTheFramePlansWakesTheLoopAndIsShownWithoutInput) {
  ASSERT_TRUE(app.ai_worker);
  request_ai(app, photo, AiJobKind::Describe);
  ASSERT_EQ(pending(), 1u);
  frame();  // the job is under way

  // This frame's AI step finds nothing; the answer comes before the plan.
  app.before_repaint_plan = [&] { let_answer(); };
  const int wakes_before = wakes;
  const RepaintPlan plan = frame();
  app.before_repaint_plan = nullptr;
  ASSERT_EQ(pending(), 0u);
  ASSERT_FALSE(described()) << "the answer was to come after the frame took the AI's messages in";
  EXPECT_GT(wakes.load(), wakes_before) << "nothing wakes the loop for the answer";
  EXPECT_NE(plan, RepaintPlan::idle()) << "the plan does not see the answer waiting";

  // The frame the wake brings, with no input.
  frame();
  EXPECT_TRUE(described());
  ASSERT_FALSE(app.ai_journal.empty());
  EXPECT_FALSE(app.ai_journal.back().running) << "the console still shows the job running";

  on_exit(app);
  EXPECT_NE(json().find("Un port au matin."), std::string::npos);
}

TEST_F(AnswerWake, TheExitSavesAnAnswerThatCameAfterTheLastFrame) {
  ASSERT_TRUE(app.ai_worker);
  request_ai(app, photo, AiJobKind::Describe);
  frame();
  let_answer();
  // The window closes (a SIGTERM, say) before any frame takes the answer in.
  on_exit(app);
  EXPECT_TRUE(described());
  EXPECT_NE(json().find("Un port au matin."), std::string::npos);
}

}  // namespace
}  // namespace vt
