// Probe, model list and vision names against the fake server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ai/server.h"
#include "support/ai_support.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
using fake_ai::body_reply;
using fake_ai::FakeAiServer;
using fake_ai::Framing;
using fake_ai::Reply;
using test::refused_url;

TEST(Probe, OnlineOnlyForASuccessStatus) {
  FakeAiServer server;
  Reply late = body_reply(200, "{}");
  late.headers_delay_ms = 2500;
  Reply held = body_reply(200, "{");
  held.hold_open = true;  // the body is not waited for
  // 200 and 204 count as online, even with a body held open that is never waited for. 404 and 500
  // are offline, and so are headers that arrive 2.5 s late against the 1 s time-out.
  server.script("/api/tags", {body_reply(200, "{\"models\":[]}"), body_reply(204, ""), held, body_reply(404, "{}"),
                              body_reply(500, "{}"), late});
  const AiServerStatus expected[] = {AiServerStatus::Online, AiServerStatus::Online, AiServerStatus::Online,
                                     AiServerStatus::Offline, AiServerStatus::Offline, AiServerStatus::Offline};
  // Each probe takes the next scripted reply, in order.
  for (const AiServerStatus want : expected) EXPECT_EQ(probe_ai_server(server.url(), 1s), want);
  const auto reqs = server.requests();
  ASSERT_FALSE(reqs.empty());
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].target, "/api/tags");

  // A refused connection and one closed on accept both give offline, not an error.
  EXPECT_EQ(probe_ai_server(refused_url(), 300ms), AiServerStatus::Offline);
  FakeAiServer closing;
  closing.close_on_accept(true);
  EXPECT_EQ(probe_ai_server(closing.url(), 300ms), AiServerStatus::Offline);
}

TEST(ModelList, EntriesOfTheModelsArray) {
  FakeAiServer server;
  // An error status does not matter when the body carries the list.
  server.script("/api/tags", {body_reply(500, R"({"models":[
      {"name": "llava:7b", "size": 1073741824},
      {"name": 12, "size": 5},
      "gemma3",
      {"name": "sans-taille"},
      {"name": "negatif", "size": -1},
      {"name": "fraction", "size": 1.5},
      {"name": "qwen2.5vl:7b", "size": 4733363377}]})", Framing::Chunked)});
  // Entries whose name is not a string, or that are not objects, are dropped; a missing, negative
  // or fractional size becomes 0.
  const auto models = fetch_model_list(server.url(), 2s);
  ASSERT_EQ(models.size(), 5u);
  // size_gb is the byte count times 9.313226e-10, about 1/2^30, so 1073741824 bytes, which is
  // 2^30, gives 1.0.
  const std::pair<const char*, float> expected[] = {
      {"llava:7b", 1.0f}, {"sans-taille", 0.0f}, {"negatif", 0.0f}, {"fraction", 0.0f},
      {"qwen2.5vl:7b", float(4733363377.0) * 9.313226e-10f}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(models[i].name, expected[i].first);
    EXPECT_FLOAT_EQ(models[i].size_gb, expected[i].second) << i;
  }
}

TEST(ModelList, FailuresGiveAnEmptyList) {
  FakeAiServer server;
  Reply huge = body_reply(200, "{\"models\":[{\"name\":\"" + std::string(5 << 20, 'a') + "\"}]}");
  // A models value that is an object, a body that is not JSON, a top-level array and a body over
  // five MiB each give an empty list.
  server.script("/api/tags", {body_reply(200, "{\"models\": {}}"), body_reply(200, "pas du JSON"),
                              body_reply(200, "[]"), huge});
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(fetch_model_list(server.url(), 2s).empty()) << i;
  EXPECT_TRUE(fetch_model_list(refused_url(), 300ms).empty());
}

TEST(ModelList, VisionNames) {
  // Case is ignored, and "vl" matches here only after a "-" or ":"; bare "vl" and "xvl" do not.
  const std::pair<const char*, bool> cases[] = {
      {"LLaVA:13b", true},   {"qwen2.5vl:7b", true}, {"my-model-VL", true}, {"x:vl", true},
      {"x-vl:latest", true}, {"GEMMA3:4b", true},    {"llama3.2-vision", true}, {"mistral:7b", false},
      {"vl", false},         {"xvl", false},         {"", false},
  };
  for (const auto& [name, vision] : cases) EXPECT_EQ(is_vision_model(name), vision) << name;
}

}  // namespace
}  // namespace vt
