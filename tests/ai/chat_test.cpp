// Chat streams that fail after some content: an error line from the server,
// or a body that ends before its "done" line. Every job kind must answer with
// an error, never with the partial answer as if it were whole.
#include <gtest/gtest.h>

#include "ai/prompts.h"
#include "support/ai_support.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
using fake_ai::chat_line;
using fake_ai::chat_reply;
using fake_ai::Framing;
using fake_ai::Piece;
using fake_ai::Reply;
using test::photo_job;
using test::WorkerRun;

constexpr const char* kServerError = "model runner has unexpectedly stopped";
const std::string kErrorReason = std::string("Erreur du serveur : ") + kServerError;
constexpr const char* kIncompleteReason = "Réponse incomplète (pas de fin de flux)";

enum class Failure { ErrorLine, NoDone };

// `contents` streamed, then the failure. After an error line come lines that
// must never be read: more content and a "done".
Reply failing_reply(const std::vector<std::string>& contents, Failure failure,
                    Framing framing = Framing::Chunked) {
  Reply r = chat_reply(contents, framing);
  r.pieces.pop_back();
  if (failure == Failure::ErrorLine) {
    r.pieces.push_back({fake_ai::error_line(kServerError)});
    r.pieces.push_back({chat_line(" jamais lu")});
    r.pieces.push_back({chat_line("", true)});
  }
  return r;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) s += p;
  return s;
}

// The job's result is an error carrying `error`, and the journal line closed
// failed shows the partial answer, then the error on a line of its own.
void expect_failed(const AiResult& r, const std::vector<AiLogEntry>& journal, const std::string& partial,
                   const std::string& error) {
  ASSERT_TRUE(std::holds_alternative<AiResultKind::Error>(r.kind.value));
  EXPECT_EQ(std::get<AiResultKind::Error>(r.kind.value).text, error);
  EXPECT_EQ(r.answer, partial + "\n" + error);
  ASSERT_FALSE(journal.empty());
  const AiLogEntry& last = journal.back();
  EXPECT_TRUE(last.failed);
  EXPECT_FALSE(last.running);
  EXPECT_TRUE(last.duration_ms.has_value());
  EXPECT_EQ(last.answer, r.answer);
  for (const AiLogEntry& e : journal) EXPECT_EQ(e.answer.find("jamais lu"), std::string::npos);
}

struct KindCase {
  AiJobKind kind;
  std::vector<std::string> contents;  // a whole, parsable answer for that kind
};

const KindCase kKinds[] = {
    {AiJobKind::Describe, {"Un port ", "au matin."}},
    {AiJobKind::Rate, {"{\"artistique\": 4, \"technique\": 3, ", "\"global\": 4, \"commentaire\": \"Net\"}"}},
    {AiJobKind::Develop, {"{\"Exposure2012\": 0.5, ", "\"Contrast2012\": 10}"}},
    {AiJobKind::Combined, {"{\"description\": \"Un port\", ", "\"global\": 3, \"Vibrance\": 12}"}},
};

TEST(ChatStreamFailure, ErrorLineFailsEveryPhotoKind) {
  WorkerRun run;
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(int(c.kind));
    run.server.script("/api/chat", {failing_reply(c.contents, Failure::ErrorLine)});
    const AiResult r = run.run(photo_job(c.kind));
    EXPECT_EQ(r.prompt, photo_prompt(c.kind));
    EXPECT_EQ(r.path, "/photos/IMG_0001.jpg");
    expect_failed(r, run.journal(), joined(c.contents), kErrorReason);
  }
}

TEST(ChatStreamFailure, BodyEndingBeforeDoneFailsEveryPhotoKindUnderEveryFraming) {
  WorkerRun run;
  for (const Framing framing : {Framing::Chunked, Framing::ContentLength, Framing::Close})
    for (const KindCase& c : kKinds) {
      SCOPED_TRACE(std::to_string(int(c.kind)) + " framing " + std::to_string(int(framing)));
      run.server.script("/api/chat", {failing_reply(c.contents, Failure::NoDone, framing)});
      const AiResult r = run.run(photo_job(c.kind));
      expect_failed(r, run.journal(), joined(c.contents), kIncompleteReason);
    }
}

TEST(ChatStreamFailure, ErrorLineAsTheLastBytesWithoutLineFeed) {
  WorkerRun run;
  Reply r = chat_reply({"Un "}, Framing::Close);
  r.pieces.back() = Piece{"{\"error\":\"out of memory\"}"};
  run.server.script("/api/chat", {r});
  const AiResult result = run.run(photo_job(AiJobKind::Describe));
  expect_failed(result, run.journal(), "Un ", "Erreur du serveur : out of memory");
}

TEST(ChatStreamFailure, AnErrorThatIsNotAStringIsAnOrdinaryLine) {
  WorkerRun run;
  Reply r = chat_reply({"Un ", "chat"});
  r.pieces.insert(r.pieces.begin() + 1, Piece{"{\"error\":5}\n"});
  r.pieces.insert(r.pieces.begin() + 1, Piece{"{\"error\":{\"message\":\"x\"}}\n"});
  run.server.script("/api/chat", {r});
  const AiResult result = run.run(photo_job(AiJobKind::Describe));
  EXPECT_EQ(std::get<AiResultKind::Description>(result.kind.value).text, "Un chat");
  EXPECT_FALSE(run.journal().back().failed);
}

// Two photos of a burst on disk, the thumbnail cache in the test's folder.
struct BurstFailureRun : WorkerRun {
  test::TempDir dir;
  test::EnvGuard data_home{"XDG_DATA_HOME"};
  std::vector<std::string> paths{dir.file("IMG_1.jpg"), dir.file("IMG_2.jpg")};
  BurstFailureRun() {
    data_home.set(dir.file("data"));
    for (const std::string& p : paths) test::write_jpeg(p, 300, 200);
  }
};

TEST(ChatStreamFailure, BurstPickFailsOnBothAndPicksNothing) {
  const std::vector<std::string> contents = {"{\"meilleure\": 2, ", "\"note\": 4, \"raison\": \"Nette\"}"};
  const std::pair<Failure, std::string> cases[] = {{Failure::ErrorLine, kErrorReason},
                                                   {Failure::NoDone, kIncompleteReason}};
  BurstFailureRun run;
  for (const auto& [failure, error] : cases) {
    SCOPED_TRACE(error);
    run.server.script("/api/chat", {failing_reply(contents, failure)});
    const AiResult r = run.run(AiJob{AiJob::Burst{run.paths, "llava:7b", 128}});
    EXPECT_EQ(r.path, run.paths[0]);
    EXPECT_EQ(r.prompt, PROMPT_BURST(2));
    const auto journal = run.journal();
    expect_failed(r, journal, joined(contents), error);
    EXPECT_EQ(journal.back().name, "Rafale (2 photos)");
  }
}

}  // namespace
}  // namespace vt
