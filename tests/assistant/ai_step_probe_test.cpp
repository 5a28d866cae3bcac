// The AI step's probe and model list, against the fake server.
#include <gtest/gtest.h>

#include "support/ai_ui_fixture.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
using fake_ai::body_reply;
using fake_ai::FakeAiServer;

TEST(ProbeDue, StrictlyAfterTenSeconds) {
  const Instant t0 = Clock::now();
  EXPECT_TRUE(probe_due(std::nullopt, t0));
  EXPECT_FALSE(probe_due(t0, t0));
  EXPECT_FALSE(probe_due(t0, t0 + 10s));
  EXPECT_TRUE(probe_due(t0, t0 + 10s + 1ns));
  EXPECT_FALSE(probe_due(t0 + 5s, t0));  // a clock that reads earlier counts as 0 s
}

TEST(PollAi, FirstFrameProbesAndListsThenWaits) {
  FakeAiServer server;
  AppState app;
  test::go_online(app, server);
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  for (const auto& r : reqs) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/api/tags");
  }
  EXPECT_EQ(app.ai_status, AiServerStatus::Online);
  ASSERT_TRUE(app.ai_worker);
  EXPECT_TRUE(app.models_loaded);
  // {"name":42} is skipped; a negative size is 0; "x:vl" is the first vision model.
  ASSERT_EQ(app.models.size(), 3u);
  EXPECT_EQ(app.models[1].name, "x:vl");
  EXPECT_EQ(app.models[1].size_gb, 0.0f);
  EXPECT_EQ(app.selected_model, "x:vl");

  poll_ai(app);  // within 10 s: nothing is asked
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(PollAi, RecheckProbesAgainWithoutASecondWorker) {
  FakeAiServer server;
  AppState app;
  test::go_online(app, server);
  const auto first_counter = app.ai_worker->pending;
  app.selected_model = "llava:13b";
  recheck_ai_server(app);
  EXPECT_EQ(app.ai_status, AiServerStatus::Checking);
  EXPECT_FALSE(app.models_loaded);
  server.script("/api/tags", {body_reply(200, R"({"models":[{"name":"moondream"}]})")});
  poll_ai(app);
  EXPECT_EQ(server.requests().size(), 4u);
  EXPECT_EQ(app.ai_worker->pending, first_counter);  // the same worker
  ASSERT_EQ(app.models.size(), 1u);
  EXPECT_EQ(app.selected_model, "llava:13b");  // a chosen model stays, listed or not
}

TEST(PollAi, OfflineKeepsTheWorkerAndTheList) {
  FakeAiServer server;
  AppState app;
  test::go_online(app, server);
  server.script("/api/tags", {body_reply(503, "")});
  recheck_ai_server(app);
  poll_ai(app);
  EXPECT_EQ(app.ai_status, AiServerStatus::Offline);
  EXPECT_EQ(server.requests().size(), 3u);  // no model list without an answer
  EXPECT_TRUE(app.ai_worker);
  EXPECT_EQ(app.models.size(), 3u);
}

TEST(PollAi, NoServerNoWorker) {
  AppState app;
  app.ai_url = "http://127.0.0.1:" + std::to_string(fake_ai::refused_port());
  poll_ai(app);
  EXPECT_EQ(app.ai_status, AiServerStatus::Offline);
  EXPECT_FALSE(app.ai_worker);
  EXPECT_FALSE(app.models_loaded);
}

TEST(PollAi, NoVisionModelLeavesTheChoiceEmpty) {
  FakeAiServer server;
  AppState app;
  test::go_online(app, server, R"({"models":[{"name":"mistral:7b"},{"name":"vl"}]})");
  EXPECT_EQ(app.models.size(), 2u);
  EXPECT_EQ(app.selected_model, "");
}

}  // namespace
}  // namespace vt
