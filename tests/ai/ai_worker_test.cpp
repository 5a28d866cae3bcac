// The AI worker against the fake server: request bodies, streamed answers and
// their journal, serial jobs and every way a job can fail.
#include <gtest/gtest.h>

#include <thread>

#include "ai/ai_worker.h"
#include "ai/chat.h"
#include "ai/prompts.h"
#include "support/ai_support.h"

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

// Only double quotes and newlines are escaped; every other byte, UTF-8 included, is copied as is.
std::string json_escaped(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// std::get throws if the result is not an Error, which fails the test.
const std::string& error_of(const AiResult& r) { return std::get<AiResultKind::Error>(r.kind.value).text; }

// Expected bodies list their keys alphabetically. Describe sends no format, an unescaped prompt
// and temperature 0.2; the three JSON kinds ask for "format":"json" at 0.1.
TEST(AiWorker, RequestBodiesOfEachKind) {
  WorkerRun run;
  run.server.script("/api/chat", {chat_reply({"x"})});
  const std::string images = "\"images\":[\"aW1n\"],\"role\":\"user\"}],\"model\":\"llava:7b\",";
  const std::string tail = "\"stream\":true}";
  const std::pair<AiJobKind, std::string> cases[] = {
      {AiJobKind::Describe, "{\"messages\":[{\"content\":\"" + std::string(PROMPT_DESCRIBE) + "\"," + images +
                                "\"options\":{\"temperature\":0.2}," + tail},
      {AiJobKind::Rate, "{\"format\":\"json\",\"messages\":[{\"content\":\"" + json_escaped(PROMPT_RATE) + "\"," +
                            images + "\"options\":{\"temperature\":0.1}," + tail},
      {AiJobKind::Develop, "{\"format\":\"json\",\"messages\":[{\"content\":\"" + json_escaped(PROMPT_DEVELOP) +
                               "\"," + images + "\"options\":{\"temperature\":0.1}," + tail},
      {AiJobKind::Combined, "{\"format\":\"json\",\"messages\":[{\"content\":\"" + json_escaped(PROMPT_COMBINED) +
                                "\"," + images + "\"options\":{\"temperature\":0.1}," + tail},
  };
  for (const auto& [kind, body] : cases) run.run(photo_job(kind));
  const auto reqs = run.server.requests();
  ASSERT_EQ(reqs.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(reqs[i].method, "POST");
    EXPECT_EQ(reqs[i].target, "/api/chat");
    EXPECT_EQ(reqs[i].header("Content-Type"), "application/json");
    // Requests arrive in the order the jobs were run, so index i matches case i.
    EXPECT_EQ(reqs[i].body, cases[i].second) << int(cases[i].first);
  }
  // "é" travels as raw UTF-8, not as an escape.
  EXPECT_NE(reqs[0].body.find("Décris"), std::string::npos);
}

TEST(AiWorker, StreamedAnswerSkipsStrayLinesAndStopsAtDone) {
  // Every stream line is tried with both LF and CRLF endings, the CR inserted before the final
  // newline.
  for (const bool crlf : {false, true}) {
    WorkerRun run;
    auto line = [&](std::string s) {
      if (crlf && s.ends_with('\n')) s.insert(s.size() - 1, "\r");
      return Piece{s};
    };
    Reply r;
    r.pieces = {line(chat_line("Un ")),
                line("pas du JSON\n"),
                line("\xff{\"message\":{\"content\":\"X\"}}\n"),  // not UTF-8
                line("{\"message\":{\"content\":5}}\n"),
                line("{\"message\":\"texte\"}\n"),
                line("[1]\n"),
                line("\n"),
                line(chat_line("")),  // appends nothing, still a snapshot
                line("{\"message\":{\"role\":\"assistant\",\"content\":\"chat\"},\"done\":true}\n"),
                line(chat_line(" jamais lu"))};
    run.server.script("/api/chat", {r});
    const AiResult result = run.run(photo_job(AiJobKind::Describe));
    EXPECT_EQ(std::get<AiResultKind::Description>(result.kind.value).text, "Un chat");
    EXPECT_EQ(result.answer, "Un chat");
    EXPECT_EQ(result.prompt, PROMPT_DESCRIBE);
    EXPECT_EQ(result.path, "/photos/IMG_0001.jpg");

    const auto journal = run.journal();
    std::vector<std::string> answers;
    for (const AiLogEntry& e : journal) answers.push_back(e.answer);
    // An empty snapshot at start, one per chat line, the empty chat line included, and a closing
    // entry. Stray lines add no snapshot, and nothing after "done" is read.
    EXPECT_EQ(answers, (std::vector<std::string>{"", "Un ", "Un ", "Un chat", "Un chat"})) << crlf;
    for (size_t i = 0; i < journal.size(); ++i) {
      const AiLogEntry& e = journal[i];
      const bool last = i + 1 == journal.size();
      EXPECT_EQ(e.job_id, result.job_id);
      EXPECT_NE(e.job_id, 0u);
      EXPECT_EQ(e.name, "IMG_0001.jpg");
      EXPECT_EQ(e.prompt, PROMPT_DESCRIBE);
      // Every entry carries the job's start time, not the time of that snapshot.
      EXPECT_EQ(e.time, journal[0].time);
      EXPECT_EQ(e.running, !last);
      EXPECT_FALSE(e.failed);
      EXPECT_EQ(e.duration_ms.has_value(), last);
    }
    // The time is HH:MM:SS.
    ASSERT_EQ(journal[0].time.size(), 8u);
    EXPECT_EQ(journal[0].time[2], ':');
    EXPECT_EQ(journal[0].time[5], ':');
  }
}

TEST(AiWorker, SnapshotsFollowTheStream) {
  WorkerRun run;
  const auto gate = std::make_shared<fake_ai::Gate>();
  Reply r;
  // The gate holds back the second piece so the test can look at the state mid-stream.
  r.pieces = {Piece{chat_line("Un")}, Piece{chat_line(" chat"), 0, gate}, Piece{chat_line("", true)}};
  run.server.script("/api/chat", {r});
  run.send(photo_job(AiJobKind::Describe));
  // The first journal entry is the empty snapshot sent when the job starts.
  EXPECT_TRUE(test::wait_for(run.worker.journal_rx).value().answer.empty());
  const AiLogEntry first = test::wait_for(run.worker.journal_rx).value();
  EXPECT_EQ(first.answer, "Un");
  EXPECT_TRUE(first.running);
  // No result yet, so the result is sent only when the stream ends.
  EXPECT_FALSE(run.worker.result_rx.try_recv());  // the answer is still open
  gate->open();
  EXPECT_EQ(std::get<AiResultKind::Description>(test::wait_for(run.worker.result_rx)->kind.value).text, "Un chat");
}

TEST(AiWorker, JobsRunOneAtATimeInOrder) {
  WorkerRun run;
  const auto gate = std::make_shared<fake_ai::Gate>();
  Reply first = chat_reply({"{\"global\": 3}"});
  first.pieces.back().gate = gate;  // the "done" line waits
  run.server.script("/api/chat", {first, chat_reply({"deuxième"})});
  run.send(photo_job(AiJobKind::Rate, "/a/1.jpg"));
  run.send(photo_job(AiJobKind::Describe, "/a/2.jpg"));
  ASSERT_TRUE(test::wait_until([&] { return !run.server.requests().empty(); })) << "no request";
  std::this_thread::sleep_for(200ms);  // room for a second request, were one sent
  EXPECT_EQ(run.server.requests().size(), 1u);  // the second waits for the first answer
  // Both jobs still count as pending while the first answer is held.
  EXPECT_EQ(run.worker.pending->load(), 2u);
  gate->open();
  const AiResult r1 = test::wait_for(run.worker.result_rx).value();
  const AiResult r2 = test::wait_for(run.worker.result_rx).value();
  EXPECT_EQ(r1.path, "/a/1.jpg");
  EXPECT_EQ(std::get<AiResultKind::Rating>(r1.kind.value).overall, 3);
  EXPECT_EQ(r2.path, "/a/2.jpg");
  EXPECT_EQ(std::get<AiResultKind::Description>(r2.kind.value).text, "deuxième");
  EXPECT_NE(r1.job_id, r2.job_id);
  EXPECT_EQ(run.server.requests().size(), 2u);
}

TEST(AiWorker, ErrorStatusIsAnErrorNotAnEmptyAnswer) {
  WorkerRun run;
  run.server.script("/api/chat",
                    {fake_ai::body_reply(404, "{\"error\":\"model \\\"m\\\" not found, try pulling it first\"}\n"),
                     fake_ai::body_reply(500, "boom\n", Framing::Chunked)});
  const AiResult r404 = run.run(photo_job(AiJobKind::Describe));
  EXPECT_EQ(error_of(r404), "HTTP 404: model \"m\" not found, try pulling it first");
  const AiResult r500 = run.run(photo_job(AiJobKind::Rate));
  EXPECT_EQ(error_of(r500), "HTTP 500: boom");
  const auto journal = run.journal();
  ASSERT_FALSE(journal.empty());
  EXPECT_TRUE(journal.back().failed);
  EXPECT_FALSE(journal.back().running);
  EXPECT_EQ(journal.back().answer, "HTTP 500: boom");
}

TEST(AiWorker, StreamBrokenBeforeDoneIsAnError) {
  // Without the last piece the stream carries "Un " but never signals its end, which the expected
  // error text confirms.
  Reply held = chat_reply({"Un "});
  held.pieces.pop_back();
  held.hold_open = true;  // the time-out strikes while the answer streams
  Reply cut = held;
  cut.hold_open = false;
  cut.cut_short = true;  // the server goes away in mid-body
  for (const Reply& reply : {held, cut}) {
    WorkerRun run(1s);
    run.server.script("/api/chat", {reply});
    const AiResult r = run.run(photo_job(AiJobKind::Describe));
    ASSERT_TRUE(std::holds_alternative<AiResultKind::Error>(r.kind.value));
    const auto journal = run.journal();
    const AiLogEntry& last = journal.back();
    EXPECT_TRUE(last.failed);
    EXPECT_EQ(last.answer, "Un \nRéponse incomplète (pas de fin de flux)");  // the partial answer stays visible
    EXPECT_EQ(last.answer, r.answer);
    EXPECT_EQ(r.prompt, PROMPT_DESCRIBE);
  }
}

TEST(AiWorker, PhotoWithoutImageSendsNoRequest) {
  WorkerRun run;
  run.server.script("/api/chat", {chat_reply({"x"})});
  // The empty third argument leaves the job with no image. The worker fails before building a
  // request, so the prompt stays empty.
  const AiResult r = run.run(photo_job(AiJobKind::Combined, "/a/1.jpg", ""));
  EXPECT_EQ(error_of(r), "Aucune image encodée");
  EXPECT_EQ(r.prompt, "");
  EXPECT_TRUE(run.server.requests().empty());
  const auto journal = run.journal();
  // Two entries: the start snapshot and the failure.
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_TRUE(journal[1].failed);
  EXPECT_EQ(journal[1].answer, "Aucune image encodée");
}

TEST(AiWorker, AnswerPastItsBoundFails) {
  WorkerRun run;
  // Five pieces of 60 << 10 = 61440 bytes, 307200 in all, are refused as too long.
  run.server.script("/api/chat", {chat_reply(std::vector<std::string>(5, std::string(60 << 10, 'a')))});
  const AiResult r = run.run(photo_job(AiJobKind::Describe));
  EXPECT_EQ(error_of(r), "Réponse trop longue");
  EXPECT_TRUE(run.journal().back().failed);
}

TEST(AiWorker, RequestThatCannotBeMade) {
  fake_ai::FakeAiServer closing;
  closing.close_on_accept(true);
  // Two ways a request cannot be made: a port that refuses connections, and a server that closes
  // each connection as soon as it accepts it.
  const std::string urls[] = {"http://127.0.0.1:" + std::to_string(fake_ai::refused_port()), closing.url()};
  for (const std::string& url : urls) {
    AiWorker worker = *start_ai_worker({url, 1s});
    // With no WorkerRun, the test raises pending itself before sending; the worker lowers it once
    // per job.
    worker.pending->fetch_add(1);
    worker.job_tx.send(photo_job(AiJobKind::Rate));
    const AiResult r = test::wait_for(worker.result_rx).value();
    EXPECT_FALSE(error_of(r).empty());
    EXPECT_EQ(r.answer, error_of(r));
    EXPECT_EQ(r.prompt, PROMPT_RATE);
    const auto journal = test::drain(worker.journal_rx);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_TRUE(journal[1].failed);
    EXPECT_EQ(journal[1].answer, error_of(r));
    // Even a connection failure writes a start entry and a failed final entry with a duration.
    EXPECT_TRUE(journal[1].duration_ms.has_value());
  }
}

TEST(AiWorker, SameNamedPhotosKeepTheirOwnJobIds) {
  WorkerRun run;
  run.server.script("/api/chat", {chat_reply({"a"})});
  const AiResult a = run.run(photo_job(AiJobKind::Describe, "/un/IMG_1.jpg"));
  const AiResult b = run.run(photo_job(AiJobKind::Describe, "/deux/IMG_1.jpg"));
  EXPECT_NE(a.job_id, b.job_id);
  for (const AiLogEntry& e : run.journal()) {
    EXPECT_EQ(e.name, "IMG_1.jpg");
    EXPECT_TRUE(e.job_id == a.job_id || e.job_id == b.job_id);
  }
}

TEST(AiWorker, JournalNameOfPathsWithoutAUsableFileName) {
  WorkerRun run;
  run.server.script("/api/chat", {chat_reply({"a"})});
  for (const char* path : {"/photos/", "/photos/\xff\xfe.jpg"}) {
    run.run(photo_job(AiJobKind::Describe, path));
    for (const AiLogEntry& e : run.journal()) EXPECT_EQ(e.name, "") << path;
  }
}

TEST(AiWorker, ResultIsThereOnceNothingIsPending) {
  WorkerRun run;
  run.server.script("/api/chat", {chat_reply({"a"})});
  for (int i = 0; i < 20; ++i) {
    run.send(photo_job(AiJobKind::Describe));
    while (run.worker.pending->load() != 0) std::this_thread::yield();
    EXPECT_TRUE(run.worker.result_rx.try_recv().has_value()) << i;
  }
}

TEST(AiWorker, WithoutAClientEveryJobStillGetsAnErrorResult) {
  auto [job_tx, job_rx] = channel<AiJob>();
  auto [result_tx, result_rx] = channel<AiResult>();
  auto [journal_tx, journal_rx] = channel<AiLogEntry>();
  // Pending starts at 2 for the two jobs sent; the loop must bring it to 0.
  std::atomic<size_t> pending{2};
  std::thread worker([&, rx = std::move(job_rx)]() mutable {
    // A null client makes each job fail with "Client HTTP indisponible" without touching the
    // network.
    ai_worker_loop(nullptr, "http://127.0.0.1:1", rx, result_tx, journal_tx, pending);
  });
  job_tx.send(photo_job(AiJobKind::Describe, "/a/1.jpg"));
  // A burst of two paths yields a single result, which carries the first path. The journal then
  // holds four entries, a start and a failure per job.
  job_tx.send(AiJob{AiJob::Burst{{"/a/2.jpg", "/a/3.jpg"}, "m", 512}});
  // Replacing job_tx with a default Sender drops the only sender.
  job_tx = Sender<AiJob>();  // closing the job channel ends the loop
  worker.join();
  EXPECT_EQ(pending.load(), 0u);
  const auto results = test::drain(result_rx);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].path, "/a/1.jpg");
  EXPECT_EQ(error_of(results[0]), "Client HTTP indisponible");
  EXPECT_EQ(results[1].path, "/a/2.jpg");
  EXPECT_EQ(error_of(results[1]), "Client HTTP indisponible");
  const auto journal = test::drain(journal_rx);
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_TRUE(journal[1].failed);
  EXPECT_TRUE(journal[3].failed);
}

TEST(AiWorker, ClosingTheIdleJobChannelEndsTheLoop) {
  auto [job_tx, job_rx] = channel<AiJob>();
  auto [result_tx, result_rx] = channel<AiResult>();
  auto [journal_tx, journal_rx] = channel<AiLogEntry>();
  std::atomic<size_t> pending{0};
  HttpClient client(1s);
  std::thread worker([&, rx = std::move(job_rx)]() mutable {
    ai_worker_loop(&client, "http://127.0.0.1:1", rx, result_tx, journal_tx, pending);
  });
  job_tx = Sender<AiJob>();
  // Pending is 0 and no job was sent, so the join only returns if a closed, empty channel ends the
  // loop.
  worker.join();  // returns at once; hangs here if the loop kept waiting
  EXPECT_TRUE(test::drain(result_rx).empty());
}

TEST(AiWorker, TimeOfDayInUtc) {
  using std::chrono::seconds;
  const std::chrono::system_clock::time_point epoch{};
  // 25 h 05 min 07 s wraps past one day to 01:05:07, and a time before the epoch gives 00:00:00.
  EXPECT_EQ(utc_time_of_day(epoch + seconds(25 * 3600 + 5 * 60 + 7)), "01:05:07");
  EXPECT_EQ(utc_time_of_day(epoch + seconds(86399)), "23:59:59");
  EXPECT_EQ(utc_time_of_day(epoch - seconds(10)), "00:00:00");
}

}  // namespace
}  // namespace vt
