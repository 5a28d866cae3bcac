// Requests from the GUI: photo jobs, burst picks, the pending count, and a
// whole exchange with the fake server.
#include <gtest/gtest.h>

#include "support/ai_ui_fixture.h"
#include "state/sidecar_save.h"
#include "textures/texture.h"
#include "views/context_menu.h"

namespace vt {
namespace {

using namespace std::chrono_literals;

// Builds a 64 by 48 image whose every RGBA byte is 128, so the buffer holds 64 * 48 * 4 = 12288
// bytes; tests put it in an image cache so request_ai finds a decoded image for the photo.
SharedImage grey_image() {
  auto img = std::make_shared<ColorImage>();
  img->width = 64;
  img->height = 48;
  img->rgba.assign(size_t(64) * 48 * 4, 128);
  return img;
}

// A worker whose jobs the test reads itself.
struct HeldWorker {
  // The receiving end of the job channel whose sender the app holds, so the test reads each job
  // the app sends.
  Receiver<AiJob> jobs;
  // The sending ends of the result and journal channels whose receivers the app holds; when a
  // HeldWorker is destroyed, the app's ends are left without a partner.
  Sender<AiResult> results;
  Sender<AiLogEntry> journal;
};

// Makes three channels, gives the app the job sender and the two receivers as its ai_worker,
// replacing any worker it had, and sets a model, because request_ai sends nothing without one; the
// opposite ends are returned to the test.
HeldWorker hold_worker(AppState& app) {
  auto [jtx, jrx] = channel<AiJob>();
  auto [rtx, rrx] = channel<AiResult>();
  auto [ltx, lrx] = channel<AiLogEntry>();
  app.ai_worker = AiWorker{std::move(jtx), std::move(rrx), std::move(lrx)};
  app.selected_model = "llava:7b";
  return HeldWorker{std::move(jrx), std::move(rtx), std::move(ltx)};
}

// The job is first built as an empty Photo only so try_recv has an object to fill; any status
// other than Message, such as an empty channel, gives nullopt.
std::optional<AiJob> take(Receiver<AiJob>& jobs) {
  AiJob job{AiJob::Photo{}};
  if (jobs.try_recv(job) != RecvStatus::Message) return std::nullopt;
  return job;
}

// Reads the worker's shared pending counter; it dereferences ai_worker, so it is only called after
// a worker is set.
size_t pending(const AppState& app) { return app.ai_worker->pending->load(); }

// First there is no worker, then a worker but no model: neither request queues a preview, opens
// the console or sends a job.
TEST(RequestAi, NothingWithoutWorkerOrModel) {
  AppState app;
  app.selected_model = "llava:7b";
  request_ai(app, "/f/a.jpg", AiJobKind::Describe);
  EXPECT_TRUE(app.pending_previews.empty());
  HeldWorker w = hold_worker(app);
  app.selected_model.clear();
  request_ai(app, "/f/a.jpg", AiJobKind::Describe);
  EXPECT_TRUE(app.pending_previews.empty());
  EXPECT_FALSE(app.console_open);
  EXPECT_FALSE(take(w.jobs));
}

// With the image already in small_images the request goes out at once; two requests count 2, and
// only the first job is read and checked.
TEST(RequestAi, CachedImageIsSentAndCounted) {
  AppState app;
  HeldWorker w = hold_worker(app);
  app.small_images["/f/a.jpg"] = grey_image();
  request_ai(app, "/f/a.jpg", AiJobKind::Rate);
  request_ai(app, "/f/a.jpg", AiJobKind::Rate);
  EXPECT_EQ(pending(app), 2u);
  EXPECT_TRUE(app.console_open);
  const std::optional<AiJob> job = take(w.jobs);
  ASSERT_TRUE(job);
  const auto& photo = std::get<AiJob::Photo>(job->job);
  EXPECT_EQ(photo.path, "/f/a.jpg");
  EXPECT_EQ(photo.kind, AiJobKind::Rate);
  EXPECT_EQ(photo.model, "llava:7b");
  EXPECT_FALSE(photo.image_b64.empty());
}

// A cached texture alone is not enough: the request waits on the decode, listed in
// pending_previews with nothing counted, and is only sent when poll_ai runs after the decode has
// left pending_previews and its image is in full_images.
TEST(RequestAi, WaitsForTheDecodeEvenWhenTheTextureIsCached) {
  AppState app;
  HeldWorker w = hold_worker(app);
  // The texture is cached but the decoded image has gone from the image caches.
  app.preview_lru.insert("/f/a.jpg", upload_texture(*grey_image(), "preview::/f/a.jpg"));
  request_ai(app, "/f/a.jpg", AiJobKind::Describe);
  EXPECT_TRUE(app.pending_previews.count("/f/a.jpg"));
  EXPECT_EQ(pending(app), 0u);
  EXPECT_FALSE(app.console_open);
  poll_ai(app);  // still decoding
  EXPECT_FALSE(take(w.jobs));
  // The preview arrives.
  app.pending_previews.erase("/f/a.jpg");
  app.full_images["/f/a.jpg"] = grey_image();
  poll_ai(app);
  EXPECT_EQ(pending(app), 1u);
  EXPECT_TRUE(app.console_open);
  ASSERT_TRUE(take(w.jobs));
  EXPECT_TRUE(app.ai_waiting.empty());
}

// No image is cached, so the request waits; once the decode is marked failed, poll_ai drops it
// from ai_waiting without sending or counting it.
TEST(RequestAi, AFailedDecodeDropsTheRequest) {
  AppState app;
  HeldWorker w = hold_worker(app);
  request_ai(app, "/f/a.jpg", AiJobKind::Describe);
  app.pending_previews.erase("/f/a.jpg");
  app.failed_previews.insert("/f/a.jpg");
  poll_ai(app);
  EXPECT_TRUE(app.ai_waiting.empty());
  EXPECT_FALSE(take(w.jobs));
  EXPECT_EQ(pending(app), 0u);
}

// The braces destroy the test's ends at once, so both sends fail; each request is counted and then
// counted off, ending at 0, and the console still opens.
TEST(RequestAi, AFailedSendIsCountedOff) {
  AppState app;
  { HeldWorker gone = hold_worker(app); }  // the worker's ends are gone
  app.small_images["/f/a.jpg"] = grey_image();
  app.bursts = {{"/f/a.jpg", "/f/b.jpg"}};
  app.burst_index = {{"/f/a.jpg", 0}, {"/f/b.jpg", 0}};
  request_ai(app, "/f/a.jpg", AiJobKind::Describe);
  request_burst_pick(app, "/f/b.jpg");
  EXPECT_EQ(pending(app), 0u);
  EXPECT_TRUE(app.console_open);
}

// burst_index maps a path to its burst's position in bursts; "/f/x.jpg" has no entry, so nothing
// is sent and the console stays closed, while "/f/b.jpg" maps to 1 and sends that whole burst with
// image_side 512.
TEST(BurstPick, SendsTheWholeBurst) {
  AppState app;
  HeldWorker w = hold_worker(app);
  app.ai_image_side = 512;
  app.bursts = {{"/f/c.jpg"}, {"/f/a.jpg", "/f/b.jpg", "/f/d.jpg"}};
  app.burst_index = {{"/f/c.jpg", 0}, {"/f/a.jpg", 1}, {"/f/b.jpg", 1}, {"/f/d.jpg", 1}};
  request_burst_pick(app, "/f/x.jpg");  // in no burst
  EXPECT_FALSE(app.console_open);
  request_burst_pick(app, "/f/b.jpg");
  EXPECT_EQ(pending(app), 1u);
  EXPECT_TRUE(app.console_open);
  const std::optional<AiJob> job = take(w.jobs);
  ASSERT_TRUE(job);
  const auto& burst = std::get<AiJob::Burst>(job->job);
  EXPECT_EQ(burst.paths, (std::vector<std::string>{"/f/a.jpg", "/f/b.jpg", "/f/d.jpg"}));
  EXPECT_EQ(burst.model, "llava:7b");
  EXPECT_EQ(burst.image_side, 512u);
}

// "/f/d.jpg" is in burst 1 while burst 0 is open in the strip; the view switches to Compare,
// current becomes d's index in visible (3) and compare_list becomes burst 1.
TEST(ContextMenu, CompareTheBurstOfTheClickedPhotoWithAnotherBurstInTheStrip) {
  AppState app;
  app.visible = {"/f/a.jpg", "/f/b.jpg", "/f/c.jpg", "/f/d.jpg"};
  app.files = app.visible;
  app.group_bursts = true;
  app.bursts = {{"/f/a.jpg", "/f/b.jpg"}, {"/f/c.jpg", "/f/d.jpg"}};
  app.burst_index = {{"/f/a.jpg", 0}, {"/f/b.jpg", 0}, {"/f/c.jpg", 1}, {"/f/d.jpg", 1}};
  app.current = 0;
  app.strip_burst = app.bursts[0];  // open in the strip
  app.strip_index = 1;
  compare_burst_of(app, "/f/d.jpg");
  EXPECT_EQ(app.view_mode, ViewMode::Compare);
  EXPECT_EQ(app.current, std::optional<size_t>(3));
  EXPECT_EQ(app.compare_list, app.bursts[1]);
}

// The fake server streams the answer in two pieces; the wait ends only once the record exists and
// the last journal line has finished with a duration, and the answer is the two pieces joined.
TEST(AiExchange, DescribeLandsOnThePhotoAndInTheJournal) {
  fake_ai::FakeAiServer server;
  server.script("/api/chat", {fake_ai::chat_reply({"Un port ", "au matin."})});
  test::TempDir dir;
  AppState app;
  app.folder = dir.path();
  const std::string photo = dir.file("IMG_1.jpg");
  app.files = {photo};
  app.visible = app.files;
  test::go_online(app, server);
  ASSERT_TRUE(app.ai_worker);
  app.full_images[photo] = grey_image();
  request_ai(app, photo, AiJobKind::Describe);
  ASSERT_TRUE(test::poll_until(app, [&] {
    return app.metas.count(photo) && !app.ai_journal.empty() && !app.ai_journal.back().running &&
           app.ai_journal.back().duration_ms;
  }));
  EXPECT_EQ(app.metas[photo].ai_description, "Un port au matin.");
  ASSERT_EQ(app.ai_journal.size(), 1u);
  const AiLogEntry& e = app.ai_journal[0];
  EXPECT_EQ(e.name, "IMG_1.jpg");
  EXPECT_EQ(e.answer, "Un port au matin.");
  EXPECT_FALSE(e.failed);
  EXPECT_EQ(pending(app), 0u);
  // Flushing writes the folder's .vantelle.json, which must then hold the description.
  flush_sidecars(app);
  EXPECT_NE(test::read_file(dir.file(".vantelle.json")).find("Un port au matin."), std::string::npos);
}

}  // namespace
}  // namespace vt
