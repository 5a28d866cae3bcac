// "⬇ Pull": the download state, its texts, and what ends it.
#include <gtest/gtest.h>

#include "support/ai_ui_fixture.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
using fake_ai::FakeAiServer;
using fake_ai::Gate;
using fake_ai::Piece;
using fake_ai::Reply;

// A gate, when given, sits on the last line, so the server holds that line back until the test
// opens the gate and the state before the end can be checked.
Reply lines(std::vector<std::string> ls, std::shared_ptr<Gate> gate_before_last = nullptr) {
  Reply r;
  for (size_t i = 0; i < ls.size(); ++i) {
    Piece p{ls[i] + "\n"};
    if (gate_before_last && i + 1 == ls.size()) p.gate = gate_before_last;
    r.pieces.push_back(std::move(p));
  }
  return r;
}

// The AI step also probes the server; only the downloads count here.
std::vector<fake_ai::Request> pull_requests(const FakeAiServer& server) {
  std::vector<fake_ai::Request> out;
  for (auto& r : server.requests())
    if (r.target == "/api/pull") out.push_back(r);
  return out;
}

TEST(ModelPull, ProgressThenDone) {
  FakeAiServer server;
  auto gate = std::make_shared<Gate>();
  server.script("/api/pull", {lines({R"({"status":"pulling 1703","total":1000,"completed":125})",
                                     R"({"status":"success"})"},
                                    gate)});
  AppState app;
  app.ai_url = server.url();
  app.models_loaded = true;
  app.selected_model = "llava:7b";
  start_model_pull(app);
  // start_model_pull sets the starting text and the model before any reply is read.
  EXPECT_EQ(app.pull_status, "Démarrage…");
  EXPECT_EQ(app.pulling_model, std::optional<std::string>("llava:7b"));
  // 12.5 % is shown as 12 (ties to even).
  ASSERT_TRUE(test::poll_until(app, [&] { return app.pull_status == "pulling 1703 — 12%"; }));
  EXPECT_TRUE(app.pulling_model);
  // A new selection while the download runs does not stop it: it still ends with "Terminé ✓".
  app.selected_model = "autre";
  gate->open();
  ASSERT_TRUE(test::poll_until(app, [&] { return !app.pulling_model; }));
  EXPECT_EQ(app.pull_status, "Terminé ✓");
  // The end drops the receiver too.
  EXPECT_FALSE(app.pull_rx);
  EXPECT_FALSE(app.models_loaded);  // the next probe lists the models again
  const auto reqs = pull_requests(server);
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].body, R"({"model":"llava:7b","stream":true})");
}

TEST(ModelPull, AStatusReadingLikeTheEndDoesNotEndIt) {
  FakeAiServer server;
  auto gate = std::make_shared<Gate>();
  // Statuses that begin like the end or error texts are shown as they are and end nothing. Only
  // the stream's end does, giving "Fin: " and the last status, since no "success" came.
  server.script("/api/pull", {lines({R"({"status":"Fin: pas encore"})", R"({"status":"[ERREUR] faux"})",
                                     R"({"status":"writing"})"},
                                    gate)});
  AppState app;
  app.ai_url = server.url();
  app.selected_model = "llava:7b";
  start_model_pull(app);
  ASSERT_TRUE(test::poll_until(app, [&] { return app.pull_status == "[ERREUR] faux"; }));
  EXPECT_TRUE(app.pulling_model);
  EXPECT_TRUE(app.pull_rx);
  start_model_pull(app);  // ignored: the first download runs
  EXPECT_EQ(app.pull_status, "[ERREUR] faux");
  gate->open();
  ASSERT_TRUE(test::poll_until(app, [&] { return !app.pulling_model; }));
  EXPECT_EQ(app.pull_status, "Fin: writing");
  // One download request in all: the second start sent none.
  EXPECT_EQ(pull_requests(server).size(), 1u);
}

TEST(ModelPull, NoServerEndsTheDownload) {
  AppState app;
  app.ai_url = "http://127.0.0.1:" + std::to_string(fake_ai::refused_port());
  app.selected_model = "llava:7b";
  start_model_pull(app);
  // A refused connection ends the download with the connection error, leaving it free to start
  // again.
  ASSERT_TRUE(test::poll_until(app, [&] { return !app.pulling_model; }));
  EXPECT_EQ(app.pull_status, "[ERREUR] Connexion Ollama");
  start_model_pull(app);  // works again
  EXPECT_TRUE(app.pulling_model);
}

TEST(ModelPull, AServerErrorLineEndsTheDownloadAndShowsWhy) {
  FakeAiServer server;
  server.script("/api/pull", {lines({R"({"status":"pulling manifest"})", R"({"error":"file does not exist"})",
                                     R"({"status":"success"})"})});
  AppState app;
  app.ai_url = server.url();
  app.models_loaded = true;
  app.selected_model = "llava:7b";
  start_model_pull(app);
  ASSERT_TRUE(test::poll_until(app, [&] { return !app.pulling_model; }));
  // The "success" after the error line is never shown.
  EXPECT_EQ(app.pull_status, "[ERREUR] file does not exist");
  EXPECT_FALSE(app.pull_rx);
  EXPECT_FALSE(app.models_loaded);
}

TEST(ModelPull, NothingWithoutAModel) {
  AppState app;
  // With no selected model nothing starts and no status is written.
  start_model_pull(app);
  EXPECT_FALSE(app.pulling_model);
  EXPECT_FALSE(app.pull_rx);
  EXPECT_EQ(app.pull_status, "");
}

TEST(ModelPull, SeveralTextsInOneFrameKeepTheNewest) {
  auto [tx, rx] = channel<PullProgress>();
  AppState app;
  app.pull_rx = std::move(rx);
  // The channel and model are set by hand so draining is tested alone, with no server.
  app.pulling_model = "m";
  tx.send({"a"});
  tx.send({"b"});
  // drain_pull takes every queued text but shows only the last.
  drain_pull(app);
  EXPECT_EQ(app.pull_status, "b");
  EXPECT_TRUE(app.pulling_model);
  // A thread that ends without its last text still ends the download.
  { auto gone = std::move(tx); }
  drain_pull(app);
  // The closed channel ends the download and keeps the last status shown.
  EXPECT_FALSE(app.pulling_model);
  EXPECT_EQ(app.pull_status, "b");
}

}  // namespace
}  // namespace vt
