// The HTTP client against the fake server: framing, line splitting, headers,
// time-outs and refusals.
#include <gtest/gtest.h>

#include "ai/http_client.h"
#include "support/ai_support.h"
#include "support/env_guard.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
using fake_ai::FakeAiServer;
using fake_ai::Framing;
using fake_ai::Piece;
using fake_ai::Reply;

struct Lines {
  HttpReply reply;
  std::vector<std::string> lines;
};

Lines post(const std::string& url, std::chrono::milliseconds timeout = 2s, const std::string& body = "{}") {
  HttpClient client(timeout);
  Lines out;
  out.reply = client.post_json(url, body, [&](long, std::string_view line) {
    out.lines.emplace_back(line);
    return true;
  });
  return out;
}

Reply pieces(std::vector<std::string> parts, Framing framing) {
  Reply r;
  r.framing = framing;
  for (auto& p : parts) r.pieces.push_back(Piece{std::move(p)});
  return r;
}

TEST(HttpClient, LinesUnderEveryFraming) {
  // CRLF, a line split across pieces (CR and LF in different ones), several
  // lines in one piece, an empty line, and a last line without LF.
  const std::vector<std::string> parts = {"un\r\nde", "ux\r", "\ntrois\nquatre\n\ncinq\r\n", "six"};
  const std::vector<std::string> expected = {"un", "deux", "trois", "quatre", "", "cinq", "six"};
  for (const Framing framing : {Framing::ContentLength, Framing::Chunked, Framing::Close}) {
    FakeAiServer server;
    server.script("/s", {pieces(parts, framing)});
    const Lines got = post(server.url() + "/s");
    EXPECT_TRUE(got.reply.complete()) << got.reply.error;
    EXPECT_EQ(got.reply.status, 200);
    EXPECT_EQ(got.lines, expected) << int(framing);
  }
}

TEST(HttpClient, OnlyOneCarriageReturnIsRemoved) {
  FakeAiServer server;
  server.script("/s", {pieces({"a\r\r\nb\r"}, Framing::ContentLength)});
  EXPECT_EQ(post(server.url() + "/s").lines, (std::vector<std::string>{"a\r", "b"}));
}

TEST(HttpClient, LongLineOverManyPiecesAndTheLineBound) {
  FakeAiServer server;
  Reply ok;
  for (int i = 0; i < 100; ++i) ok.pieces.push_back(Piece{std::string(1000, char('a' + i % 26))});
  ok.pieces.push_back(Piece{"\nfin\n"});
  Reply huge;
  for (int i = 0; i < 17; ++i) huge.pieces.push_back(Piece{std::string(64 << 10, 'x')});  // 1 MiB + 64 KiB
  huge.pieces.push_back(Piece{"\n"});
  server.script("/s", {ok, huge});

  const Lines first = post(server.url() + "/s");
  ASSERT_EQ(first.lines.size(), 2u);
  EXPECT_EQ(first.lines[0].size(), 100'000u);
  EXPECT_EQ(first.lines[0].substr(999, 2), "ab");

  const Lines second = post(server.url() + "/s");
  EXPECT_TRUE(second.lines.empty());
  EXPECT_TRUE(second.reply.too_long);
  EXPECT_EQ(second.reply.error, "Réponse trop longue");
}

TEST(HttpClient, PostSendsTheExactBodyAsJsonWithoutExpect) {
  FakeAiServer server;
  server.script("/api/chat", {fake_ai::chat_reply({})});
  // Large enough that libcurl would otherwise ask for "100-continue".
  const std::string body = "{\"k\":\"é" + std::string(2 << 20, 'z') + "\"}";
  const Lines got = post(server.url() + "/api/chat", 5s, body);
  EXPECT_TRUE(got.reply.complete()) << got.reply.error;
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, "/api/chat");
  EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
  EXPECT_FALSE(reqs[0].has_header("Expect"));
  EXPECT_EQ(reqs[0].body, body);
}

TEST(HttpClient, LoopbackNeverGoesThroughAProxy) {
  FakeAiServer server;
  server.script("/api/tags", {fake_ai::body_reply(200, "{}")});
  test::EnvGuard http_proxy("http_proxy"), all_proxy("ALL_PROXY");
  const std::string proxy = "http://127.0.0.1:" + std::to_string(fake_ai::refused_port());
  http_proxy.set(proxy);
  all_proxy.set(proxy);
  HttpClient client(2s);
  EXPECT_TRUE(client.get(server.url() + "/api/tags", {}).complete());
}

TEST(HttpClient, StatusWithoutReadingTheBody) {
  FakeAiServer server;
  // A reader that waited for more than the headers would time out on both.
  Reply held = fake_ai::body_reply(404, "{\"error\":\"x\"}", Framing::Chunked);
  held.hold_open = true;
  Reply bare;
  bare.hold_open = true;
  server.script("/api/tags", {held, bare});
  // A time-out far beyond what a loaded machine takes for the reply, and an
  // answer well before it: only a reader that waited for it reaches it.
  for (const long status : {404L, 200L}) {
    HttpClient client(40s);
    const auto t0 = std::chrono::steady_clock::now();
    const HttpReply r = client.get(server.url() + "/api/tags", {});
    EXPECT_TRUE(r.complete()) << r.error;
    EXPECT_EQ(r.status, status);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 20s);
  }
}

TEST(HttpClient, FailuresBeforeTheHeaders) {
  FakeAiServer closing;
  closing.close_on_accept(true);
  FakeAiServer late;
  Reply r = fake_ai::body_reply(200, "{}");
  r.headers_delay_ms = 1500;
  late.script("/s", {r});
  const std::string urls[] = {
      "http://127.0.0.1:" + std::to_string(fake_ai::refused_port()) + "/s",
      closing.url() + "/s",
      late.url() + "/s",
      "ftp://127.0.0.1:21/s",  // http only
  };
  for (const std::string& url : urls) {
    const Lines got = post(url, 300ms);
    EXPECT_FALSE(got.reply.headers_received) << url;
    EXPECT_FALSE(got.reply.error.empty()) << url;
  }
}

TEST(HttpClient, BrokenBodiesAfterTheHeaders) {
  FakeAiServer server;
  Reply held = pieces({"un\n", "deux"}, Framing::Chunked);
  held.hold_open = true;
  Reply cut_length = pieces({"un\n", "deux"}, Framing::ContentLength);
  cut_length.cut_short = true;
  Reply cut_chunked = pieces({"un\n", "deux"}, Framing::Chunked);
  cut_chunked.cut_short = true;
  server.script("/s", {held, cut_length, cut_chunked});
  for (int i = 0; i < 3; ++i) {
    const Lines got = post(server.url() + "/s", 1s);
    EXPECT_TRUE(got.reply.headers_received) << i;
    EXPECT_FALSE(got.reply.error.empty()) << i;
    // What came before the break is handed over; the unfinished last line is not.
    EXPECT_EQ(got.lines, std::vector<std::string>{"un"}) << i;
  }
}

}  // namespace
}  // namespace vt
