// A chat stream that fails part-way, seen from the GUI: the console line is
// failed with the partial answer and the reason, and the photos, their
// records, develop settings and sidecar files stay exactly as they were.
#include <gtest/gtest.h>

#include <map>

#include "state/sidecar_save.h"
#include "support/ai_ui_fixture.h"
#include "support/env_guard.h"
#include "support/filled_image.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
using fake_ai::chat_line;
using fake_ai::chat_reply;
using fake_ai::Reply;

// Every file of the folder with its bytes.
std::map<std::string, std::string> folder_bytes(const std::filesystem::path& dir) {
  // Maps each top-level file name to its bytes, so two snapshots of the folder compare byte for
  // byte.
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out[e.path().filename().string()] = test::read_file(e.path().string());
  return out;
}

// Three photos on disk with records, develop settings and sidecars written,
// and an application online with a fake server.
struct FailingFolder {
  test::TempDir dir;
  test::TempDir data;
  // Points XDG_DATA_HOME at the second temporary folder.
  test::EnvGuard data_home{"XDG_DATA_HOME"};
  fake_ai::FakeAiServer server;
  AppState app;
  std::string a = dir.file("a.jpg"), b = dir.file("b.jpg"), c = dir.file("c.jpg");

  // Writes three JPEGs, gives a and b records and a a develop setting, and flushes so
  // .vantelle.json and a.xmp exist and both dirty flags are clear; a's image is cached so requests
  // on it go out at once, and a, b and c form burst 0 for the burst pick.
  FailingFolder() {
    data_home.set(data.path());
    for (const std::string& p : {a, b, c}) test::write_jpeg(p, 300, 200);
    app.folder = dir.path();
    app.files = {a, b, c};
    app.visible = app.files;
    app.current = 0;
    ImageMeta& m = app.metas[a];
    m.stars = 2;
    m.ai_description = "Avant";
    m.ai_rating_overall = 2;
    m.ai_rating_comment = "Ancien";
    app.metas[b].color = 3;
    app.develop[a].shadows = 40.0f;
    app.sidecar_dirty = app.xmp_dirty = true;
    flush_sidecars(app);
    app.full_images[a] = std::make_shared<ColorImage>(test::filled_image(64, 48, 128));
    app.group_bursts = true;
    app.bursts = {{a, b, c}};
    app.burst_index = {{a, 0}, {b, 0}, {c, 0}};
    test::go_online(app, server);
  }
};

// Drops the chat reply's last piece, then adds a server error line and a final empty line marked
// done.
Reply error_line_reply(const std::vector<std::string>& contents) {
  Reply r = chat_reply(contents);
  r.pieces.pop_back();
  r.pieces.push_back({fake_ai::error_line("model runner has unexpectedly stopped")});
  r.pieces.push_back({chat_line("", true)});
  return r;
}

// The same reply without its last piece, so the stream ends with no closing line.
Reply no_done_reply(const std::vector<std::string>& contents) {
  Reply r = chat_reply(contents);
  r.pieces.pop_back();
  return r;
}

// Each of the two failures is run against each of the five jobs on the same folder, ten runs in
// all; every reply carries a whole, parsable answer, yet nothing may be applied.
TEST(AiStreamFailure, NothingReachesThePhotoRecordsOrSidecars) {
  FailingFolder f;
  ASSERT_TRUE(f.app.ai_worker);
  ASSERT_FALSE(f.app.sidecar_dirty);
  const auto files_before = folder_bytes(f.dir.path());
  ASSERT_TRUE(files_before.count(".vantelle.json"));
  ASSERT_TRUE(files_before.count("a.xmp"));
  const auto metas_before = f.app.metas;
  const auto develop_before = f.app.develop;

  struct Job {
    const char* what;
    std::function<void()> send;
    std::vector<std::string> contents;  // a whole, parsable answer
  };
  const Job jobs[] = {
      {"describe", [&] { request_ai(f.app, f.a, AiJobKind::Describe); }, {"Un port ", "au matin."}},
      {"rate", [&] { request_ai(f.app, f.a, AiJobKind::Rate); },
       {"{\"artistique\": 5, \"technique\": 4, ", "\"global\": 5, \"commentaire\": \"Net\"}"}},
      {"develop", [&] { request_ai(f.app, f.a, AiJobKind::Develop); }, {"{\"Exposure2012\": 0.5}"}},
      {"combined", [&] { request_ai(f.app, f.a, AiJobKind::Combined); },
       {"{\"description\": \"Un quai\", \"global\": 4, ", "\"Vibrance\": 12}"}},
      {"burst", [&] { request_burst_pick(f.app, f.a); }, {"{\"meilleure\": 2, \"note\": 4}"}},
  };
  const std::pair<std::function<Reply(const std::vector<std::string>&)>, std::string> failures[] = {
      {error_line_reply, "Erreur du serveur : model runner has unexpectedly stopped"},
      {no_done_reply, "Réponse incomplète (pas de fin de flux)"},
  };
  for (const auto& [reply, error] : failures)
    for (const Job& job : jobs) {
      SCOPED_TRACE(std::string(job.what) + ": " + error);
      f.server.script("/api/chat", {reply(job.contents)});
      const size_t lines = f.app.ai_journal.size();
      job.send();
      // Each run waits for the results to be applied, then expects exactly one new journal line
      // that is failed and not running.
      ASSERT_TRUE(test::poll_until(f.app, [&] { return f.app.ai_results_applied; }));
      ASSERT_EQ(f.app.ai_journal.size(), lines + 1);
      const AiLogEntry& line = f.app.ai_journal.back();
      EXPECT_TRUE(line.failed);
      EXPECT_FALSE(line.running);
      std::string partial;
      for (const std::string& c : job.contents) partial += c;
      // The line's answer is the pieces joined, then a newline, then the reason.
      EXPECT_EQ(line.answer, partial + "\n" + error);
      EXPECT_FALSE(f.app.sidecar_dirty);
      EXPECT_FALSE(f.app.xmp_dirty);
      EXPECT_EQ(f.app.metas, metas_before);
      EXPECT_EQ(f.app.develop, develop_before);
    }
  // After all ten runs a flush must leave every file byte for byte as it was.
  flush_sidecars(f.app);
  EXPECT_EQ(folder_bytes(f.dir.path()), files_before);
}

}  // namespace
}  // namespace vt
