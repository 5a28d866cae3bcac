// The AI step of the frame: the probe and the model list when the probe is
// due, the download progress, then the worker's journal and results.
#include <chrono>

#include "ai/ai_worker.h"
#include "ai/server.h"
#include "assistant/ai_ops.h"
#include "state/app_state.h"
#include "assistant/ai_step.h"

namespace vt {

namespace {

constexpr auto kProbeInterval = std::chrono::seconds(10);

void fetch_models(AppState& app) {
  app.models = fetch_model_list(app.ai_url);
  app.models_loaded = true;
  if (!app.selected_model.empty()) return;
  for (const ModelEntry& m : app.models)
    if (is_vision_model(m.name)) {
      app.selected_model = m.name;
      return;
    }
}

void probe_step(AppState& app) {
  if (!probe_due(app.last_server_check, app.clock())) return;
  const AiServerStatus outcome = probe_ai_server(app.ai_url);
  // Created once: later Offline probes and rechecks leave it running.
  if (outcome == AiServerStatus::Online && !app.ai_worker) {
    app.ai_worker = start_ai_worker(AiWorkerConfig{app.ai_url});
    // Its snapshots and answers end the loop's wait like any other result.
    if (app.ai_worker) {
      app.ai_worker->journal_rx.wake_on_send(app.frame_wake);
      app.ai_worker->result_rx.wake_on_send(app.frame_wake);
    }
  }
  app.ai_status = outcome;
  app.last_server_check = app.clock();  // after the request: the next one is due 10 s later
  if (app.ai_status == AiServerStatus::Online && !app.models_loaded) fetch_models(app);
}

}  // namespace

// Journal first: a result then finds the line its final snapshot closed.
bool take_ai_answers(AppState& app) {
  if (!app.ai_worker) return false;
  AiWorker& w = *app.ai_worker;
  std::vector<AiLogEntry> snapshots;
  std::vector<AiResult> results;
  AiLogEntry entry;
  while (w.journal_rx.try_recv(entry) == RecvStatus::Message) snapshots.push_back(std::move(entry));
  AiResult result;
  while (w.result_rx.try_recv(result) == RecvStatus::Message) results.push_back(std::move(result));
  for (AiLogEntry& s : snapshots) merge_journal(app.ai_journal, std::move(s));
  for (const AiResult& r : results) apply_ai_result(app, r);
  return !results.empty();
}

bool probe_due(std::optional<Instant> last_check, Instant now) {
  if (!last_check) return true;
  const auto elapsed = now > *last_check ? now - *last_check : Clock::duration::zero();
  return elapsed > kProbeInterval;
}

void poll_ai(AppState& app) {
  probe_step(app);
  const bool pulling = app.pull_rx.has_value();
  drain_pull(app);
  // A job's last snapshot may come just after its result, and a finished
  // download changes the model row: one more frame follows either.
  app.ai_results_applied = take_ai_answers(app) || (pulling && !app.pull_rx);
  send_waiting_ai_requests(app);
}

}  // namespace vt
