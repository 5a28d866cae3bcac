// What the GUI sends the AI side: photo and burst jobs, the model download,
// the server recheck.
#include <algorithm>
#include <chrono>

#include "ai/ai_image.h"
#include "ai/model_pull.h"
#include "assistant/ai_ops.h"
#include "state/app_state.h"
#include "state/previews.h"
#include "util/threads.h"

namespace vt {

namespace {

// Counted before the send, so the worker's decrement can never come first; a
// job that cannot be sent is counted off again, or nothing would lower it.
void send_ai_job(AiWorker& worker, AiJob job) {
  worker.pending->fetch_add(1);
  if (!worker.job_tx.send(std::move(job))) worker.pending->fetch_sub(1);
}

SharedImage cached_image(const AppState& app, const std::string& path) {
  if (auto it = app.full_images.find(path); it != app.full_images.end() && it->second) return it->second;
  if (auto it = app.small_images.find(path); it != app.small_images.end() && it->second) return it->second;
  return nullptr;
}

void send_photo_job(AppState& app, const std::string& path, const ColorImage& image, AiJobKind kind) {
  AiJob::Photo job{path, encode_ai_image(image, app.ai_image_side), kind, app.selected_model};
  send_ai_job(*app.ai_worker, AiJob{std::move(job)});
  app.console_open = true;
}

}  // namespace

bool ai_ready(const AppState& app) {
  return app.ai_status == AiServerStatus::Online && !app.selected_model.empty();
}

void request_ai(AppState& app, std::string path, AiJobKind kind) {
  if (!app.ai_worker || app.selected_model.empty()) return;
  if (const SharedImage image = cached_image(app, path)) return send_photo_job(app, path, *image, kind);
  // The preview texture may still be cached while its decoded image is gone:
  // decode again regardless, and send once the preview is in.
  request_decode_again(app, path);
  if (app.pending_previews.count(path)) app.ai_waiting.push_back({std::move(path), kind});
}

void send_waiting_ai_requests(AppState& app) {
  if (app.ai_waiting.empty()) return;
  std::vector<AiWaitingRequest> waiting = std::move(app.ai_waiting);
  app.ai_waiting.clear();
  for (AiWaitingRequest& w : waiting) {
    if (app.pending_previews.count(w.path)) {
      app.ai_waiting.push_back(std::move(w));
      continue;
    }
    // A failed decode, or a folder change that dropped it: nothing to send.
    const SharedImage image = cached_image(app, w.path);
    if (image && app.ai_worker && !app.selected_model.empty()) send_photo_job(app, w.path, *image, w.kind);
  }
}

void request_burst_pick(AppState& app, const std::string& photo) {
  const auto it = app.burst_index.find(photo);
  if (it == app.burst_index.end() || it->second >= app.bursts.size()) return;
  if (!app.ai_worker || app.selected_model.empty()) return;
  AiJob::Burst job{app.bursts[it->second], app.selected_model, app.ai_image_side};
  send_ai_job(*app.ai_worker, AiJob{std::move(job)});
  app.console_open = true;
}

void start_model_pull(AppState& app) {
  if (app.selected_model.empty() || app.pulling_model) return;
  auto [tx, rx] = channel<PullProgress>();
  // Each progress text wakes the loop, and the download's end does, so no
  // frame is drawn for a download that has nothing new to show.
  rx.wake_on_send(app.frame_wake);
  app.pull_rx = std::move(rx);
  app.pulling_model = app.selected_model;
  app.pull_status = "Démarrage…";
  // Should no thread start, the sender goes with the body and the closed
  // channel ends the download in drain_pull.
  spawn_detached(
      [tx = std::move(tx), name = app.selected_model, url = app.ai_url]() mutable {
        pull_model_worker(std::move(tx), std::move(name), std::move(url));
      },
      "model pull");
}

void drain_pull(AppState& app) {
  while (app.pull_rx) {
    PullProgress p;
    const RecvStatus s = app.pull_rx->try_recv(p);
    if (s == RecvStatus::Empty) return;
    if (s == RecvStatus::Message) app.pull_status = std::move(p.text);
    // The thread's own last text ends the download; so does a thread that
    // ended without one (its channel closes), or "⬇ Pull" would stay dead.
    if (s == RecvStatus::Closed || p.last) {
      app.pulling_model.reset();
      app.models_loaded = false;  // the next probe fetches the list again
      app.pull_rx.reset();
    }
  }
}

void recheck_ai_server(AppState& app) {
  app.ai_status = AiServerStatus::Checking;
  app.last_server_check = app.clock() - std::chrono::seconds(60);
  app.models_loaded = false;
}

}  // namespace vt
