// The burst pick through the worker: photos encoded, left out, counted and
// mapped back; its journal line; its failures.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "ai/burst_pick.h"
#include "ai/prompts.h"
#include "support/ai_support.h"
#include "support/decode_fixtures.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "support/twin_folders.h"
#include "imaging/jpeg_codec.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
using fake_ai::chat_reply;
using nlohmann::json;

struct BurstRun : test::WorkerRun {
  test::TempDir dir;
  test::EnvGuard data_home{"XDG_DATA_HOME"};
  std::vector<std::string> paths;

  // Photos 1…count; those listed in `unreadable` hold no picture.
  BurstRun(size_t count, std::vector<size_t> unreadable = {}) {
    data_home.set(dir.file("data"));
    for (size_t i = 1; i <= count; ++i) {
      paths.push_back(dir.file("IMG_" + std::to_string(i) + ".jpg"));
      if (std::find(unreadable.begin(), unreadable.end(), i) != unreadable.end())
        std::ofstream(paths.back()) << "pas une image";
      else
        test::write_jpeg(paths.back(), 300, 200, uint8_t(20 * i));
    }
  }
  AiResult pick(const std::string& answer, uint32_t side = 128) {
    server.script("/api/chat", {chat_reply({answer})});
    return run(AiJob{AiJob::Burst{paths, "llava:7b", side}});
  }
};

const AiResultKind::Burst& burst_of(const AiResult& r) { return std::get<AiResultKind::Burst>(r.kind.value); }

TEST(BurstPick, PhotosThatFailAreLeftOutAndTheNumberMappedBack) {
  BurstRun run(6, {2, 5});
  const AiResult r = run.pick("Voici : {\"meilleure\": 3, \"note\": 4, \"raison\": \"La plus nette\"}");
  const auto& b = burst_of(r);
  EXPECT_EQ(b.best, run.paths[3]);  // the third photo sent is the burst's fourth
  EXPECT_EQ(r.path, run.paths[3]);
  EXPECT_EQ(b.paths, run.paths);    // every photo considered, encoded or not
  EXPECT_EQ(b.summary, "La plus nette (★4)");
  EXPECT_EQ(r.prompt, PROMPT_BURST(4));

  const auto reqs = run.server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  const json body = json::parse(reqs[0].body);
  EXPECT_EQ(body["format"], "json");
  EXPECT_EQ(body["options"].dump(), "{\"temperature\":0.1}");
  EXPECT_EQ(body["model"], "llava:7b");
  EXPECT_EQ(body["messages"][0]["content"], PROMPT_BURST(4));
  ASSERT_EQ(body["messages"][0]["images"].size(), 4u);
  for (const json& image : body["messages"][0]["images"]) {
    const auto jpeg = test::base64_decode(image.get<std::string>());
    const auto d = decode_jpeg(jpeg.data(), jpeg.size(), 0, JpegStrictness::RejectWarnings);
    ASSERT_TRUE(d);
    EXPECT_EQ(d.value->full_width, 128u);
    EXPECT_EQ(d.value->full_height, 85u);
  }
  EXPECT_TRUE(reqs[0].body.starts_with("{\"format\":\"json\",\"messages\":"));

  // One journal line: it opens as the encoding of six photos and goes on as the request for four.
  const auto journal = run.journal();
  ASSERT_GE(journal.size(), 3u);
  EXPECT_EQ(journal[0].name, "Rafale (6 photos)");
  EXPECT_EQ(journal[0].prompt, "Encodage des 6 photos…");
  EXPECT_TRUE(journal[0].running);
  for (size_t i = 1; i < journal.size(); ++i) {
    EXPECT_EQ(journal[i].name, "Rafale (4 photos)");
    EXPECT_EQ(journal[i].prompt, PROMPT_BURST(4));
    EXPECT_EQ(journal[i].job_id, journal[0].job_id);
  }
  EXPECT_FALSE(journal.back().running);
  EXPECT_FALSE(journal.back().failed);
  EXPECT_TRUE(journal.back().duration_ms.has_value());
}

TEST(BurstPick, AtMostTenPhotosAndATooLargeNumberPicksTheLast) {
  BurstRun run(12);
  const AiResult r = run.pick("{\"meilleure\": 99, \"note\": 7}");
  const auto& b = burst_of(r);
  ASSERT_EQ(b.paths.size(), 10u);
  EXPECT_EQ(b.paths.back(), run.paths[9]);
  EXPECT_EQ(b.best, run.paths[9]);
  EXPECT_EQ(b.summary, " (★7)");  // no "raison"
  EXPECT_EQ(json::parse(run.server.requests()[0].body)["messages"][0]["images"].size(), 10u);
}

TEST(BurstPick, SinglePhoto) {
  BurstRun run(1);
  const AiResult r = run.pick("{\"meilleure\": 0}");
  EXPECT_EQ(burst_of(r).best, run.paths[0]);
  EXPECT_EQ(r.prompt, PROMPT_BURST(1));
}

// One photo of two left out: the request is for "1 photo", in the singular.
TEST(BurstPick, OnePhotoSentIsNamedInTheSingular) {
  BurstRun run(2, {1});
  const AiResult r = run.pick("{\"meilleure\": 1}");
  EXPECT_EQ(burst_of(r).best, run.paths[1]);
  const auto journal = run.journal();
  ASSERT_GE(journal.size(), 2u);
  EXPECT_EQ(journal[0].name, "Rafale (2 photos)");
  EXPECT_EQ(journal.back().name, "Rafale (1 photo)");
}

TEST(BurstPick, NothingEncodedSendsNothing) {
  BurstRun run(3, {1, 2, 3});
  const AiResult r = run.pick("{}");
  EXPECT_EQ(std::get<AiResultKind::Error>(r.kind.value).text, "Aucune image encodée");
  EXPECT_EQ(r.path, run.paths[0]);
  EXPECT_EQ(r.prompt, "");
  EXPECT_TRUE(run.server.requests().empty());
  const auto journal = run.journal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[1].name, "Rafale (3 photos)");
  EXPECT_EQ(journal[1].answer, "Aucune image encodée");
  EXPECT_TRUE(journal[1].failed);
  EXPECT_FALSE(journal[1].running);
}

TEST(BurstPick, AnswerThatIsNotJson) {
  BurstRun run(2);
  const AiResult r = run.pick("La deuxième, sans hésiter.");
  EXPECT_EQ(std::get<AiResultKind::Error>(r.kind.value).text, "Parse JSON échoué: La deuxième, sans hésiter.");
  EXPECT_EQ(r.path, run.paths[0]);
  EXPECT_EQ(r.answer, "La deuxième, sans hésiter.");
}

// A RAW and its JPEG are one shot: the model sees it once, as its JPEG, and the
// pick covers every photo of the shots sent.
TEST(BurstShots, OnePhotoOfEachShotIsSent) {
  for (const test::TwinFolder& f : test::twin_folders()) {
    const std::vector<std::string> burst = test::kept_burst(f);
    const BurstShots shots = burst_shots(burst);
    EXPECT_EQ(shots.sent, test::in_folder(f.ai_sends)) << f.label;
    EXPECT_EQ(shots.considered, burst) << f.label;
  }
  // Twelve pairs: ten shots, so ten JPEGs sent and twenty photos considered.
  std::vector<std::string> pairs, jpegs;
  for (int i = 10; i < 22; ++i)
    for (const char* ext : {".CR2", ".JPG"}) pairs.push_back("/f/IMG_00" + std::to_string(i) + ext);
  for (int i = 10; i < 20; ++i) jpegs.push_back("/f/IMG_00" + std::to_string(i) + ".JPG");
  const BurstShots shots = burst_shots(pairs);
  EXPECT_EQ(shots.sent, jpegs);
  EXPECT_EQ(shots.considered, std::vector<std::string>(pairs.begin(), pairs.begin() + 20));
}

TEST(BurstPick, TwinsAreSentOnceAsTheirJpeg) {
  test::WorkerRun run;
  test::TempDir dir;
  test::EnvGuard data_home{"XDG_DATA_HOME"};
  data_home.set(dir.file("data"));
  // Three shots as RAW+JPEG pairs; each JPEG in its own shade of red, every
  // RAW's embedded preview white.
  std::vector<std::string> burst;
  for (int i = 1; i <= 3; ++i) {
    const std::string stem = dir.file("IMG_000" + std::to_string(i));
    burst.push_back(stem + ".CR2");
    fx::write_file(burst.back(), fx::raw_file({std::nullopt, std::nullopt,
                                               {{8192, fx::pad_to(fx::jpeg_solid(300, 200, fx::kWhite), 20000)}}}));
    burst.push_back(stem + ".JPG");
    test::write_jpeg(burst.back(), 300, 200, uint8_t(60 * i));
  }
  run.server.script("/api/chat", {fake_ai::chat_reply({"{\"meilleure\": 2, \"note\": 4}"})});
  const AiResult r = run.run(AiJob{AiJob::Burst{burst, "llava:7b", 128}});
  const auto& b = burst_of(r);
  EXPECT_EQ(b.best, burst[3]);  // the second shot's JPEG
  EXPECT_EQ(b.paths, burst);    // the RAWs too: the pick keeps or rejects whole shots
  EXPECT_EQ(r.prompt, PROMPT_BURST(3));
  const auto reqs = run.server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  const json images = json::parse(reqs[0].body)["messages"][0]["images"];
  ASSERT_EQ(images.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const auto jpeg = test::base64_decode(images[i].get<std::string>());
    const auto d = decode_jpeg(jpeg.data(), jpeg.size(), 0, JpegStrictness::RejectWarnings);
    ASSERT_TRUE(d);
    EXPECT_NEAR(d.value->image.pixels[0], 60 * (i + 1), 6) << i;  // the JPEG, not the RAW
  }
  const auto journal = run.journal();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal[0].name, "Rafale (3 photos)");
}

TEST(BurstPick, EncodingKeepsTheOrder) {
  BurstRun run(8, {3});
  const auto encoded = encode_burst_photos(run.paths, 64);
  ASSERT_EQ(encoded.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    if (i == 2) {
      EXPECT_TRUE(encoded[i].empty());
      continue;
    }
    const auto jpeg = test::base64_decode(encoded[i]);
    const auto d = decode_jpeg(jpeg.data(), jpeg.size(), 0, JpegStrictness::RejectWarnings);
    ASSERT_TRUE(d);
    // Each photo was written in its own shade of red: 20 × its number.
    EXPECT_NEAR(d.value->image.pixels[0], 20 * (i + 1), 6) << i;
  }
}

}  // namespace
}  // namespace vt
