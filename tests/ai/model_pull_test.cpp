// The model download against the fake server: progress texts, the end, failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/model_pull.h"
#include "support/ai_support.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
using fake_ai::body_reply;
using fake_ai::FakeAiServer;
using fake_ai::Reply;
using test::refused_url;

std::vector<std::string> pull(const std::string& url) {
  // The worker is called on this thread and returns when the download ends, so its progress texts
  // are already queued when the channel is drained.
  auto [tx, rx] = channel<PullProgress>();
  pull_model_worker(std::move(tx), "llava:7b", url, 2s);
  std::vector<std::string> texts;
  for (const PullProgress& p : test::drain(rx)) texts.push_back(p.text);
  return texts;
}

// Each string becomes a piece of its own ending in LF, so every status line arrives whole.
Reply lines(std::vector<std::string> ls) {
  Reply r;
  for (auto& l : ls) r.pieces.push_back(fake_ai::Piece{l + "\n"});
  return r;
}

TEST(ModelPull, ProgressTextsThenTheEnd) {
  FakeAiServer server;
  server.script("/api/pull",
                {lines({R"({"status":"pulling manifest"})",
                        R"({"status":"pulling 1703","total":1000,"completed":125})",
                        R"({"status":"pulling 1703","total":1000,"completed":375})",
                        R"({"status":"pulling 1703","completed":375})",
                        R"({"status":"verifying","total":0,"completed":5})",
                        "pas du JSON", "", R"({"total":4,"completed":4})", R"({"status":"success"})"}),
                 lines({R"({"status":"pulling manifest"})", R"({"status":"writing"})"}), body_reply(200, "")});
  // Percentages round half to even: 125 of 1000 is 12.5, shown as 12, and 375 is 37.5, shown as
  // 38. A line without total, or with total 0, gets no percentage. Non-JSON and empty lines give
  // no text. A line with only total and completed gives an empty status before " — 100%".
  EXPECT_EQ(pull(server.url()),
            (std::vector<std::string>{"pulling manifest", "pulling 1703 — 12%", "pulling 1703 — 38%", "pulling 1703",
                                      "verifying", " — 100%", "success", "Terminé ✓"}));
  // A stream that stops without "success" ends with "Fin: " and the last status. An empty body
  // gives "Fin: " alone.
  EXPECT_EQ(pull(server.url()), (std::vector<std::string>{"pulling manifest", "writing", "Fin: writing"}));
  EXPECT_EQ(pull(server.url()), std::vector<std::string>{"Fin: "});
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].body, "{\"model\":\"llava:7b\",\"stream\":true}");
  EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
}

TEST(ModelPull, Failures) {
  EXPECT_EQ(pull(refused_url()), std::vector<std::string>{"[ERREUR] Connexion Ollama"});
  FakeAiServer server;
  server.script("/api/pull", {body_reply(404, "{\"error\":\"pull model manifest: file does not exist\"}")});
  // An error status reports its code and the body's "error" text.
  EXPECT_EQ(pull(server.url()), std::vector<std::string>{"[ERREUR] HTTP 404: pull model manifest: file does not exist"});
}

TEST(ModelPull, AnErrorLineEndsTheDownloadWithItsText) {
  FakeAiServer server;
  server.script("/api/pull", {lines({R"({"status":"pulling manifest"})",
                                     R"({"status":"pulling 1703","total":1000,"completed":500})",
                                     R"({"error":"max retries exceeded: unexpected EOF"})",
                                     R"({"status":"success"})"})});
  // The error line stops the reading, so the "success" after it never shows.
  EXPECT_EQ(pull(server.url()), (std::vector<std::string>{"pulling manifest", "pulling 1703 — 50%",
                                                          "[ERREUR] max retries exceeded: unexpected EOF"}));
  // An "error" that is not a string is a status line like any other.
  server.script("/api/pull", {lines({R"({"error":7})", R"({"status":"success"})"})});
  // The first text is empty because that line carries no status.
  EXPECT_EQ(pull(server.url()), (std::vector<std::string>{"", "success", "Terminé ✓"}));
}

}  // namespace
}  // namespace vt
