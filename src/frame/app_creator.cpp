#include "frame/app_creator.h"

#include <cstdio>

#include "assistant/ai_ops.h"
#include "frame/bar_texts.h"
#include "state/app_state.h"
#include "state/sidecar_recovery.h"
#include "state/sidecar_save.h"
#include "transfer/card_watcher.h"
#include "util/panic.h"

namespace vt {

std::unique_ptr<AppState> app_creator(std::function<void()> wake_frame_loop) {
  auto app = std::make_unique<AppState>();  // channels, defaults, construction time
  app->wake_frame_loop = wake_frame_loop;
  wake_on_results(*app, wake_frame_loop);
  auto [cards_tx, cards_rx] = channel<CardList>();
  if (!start_card_watcher(std::move(cards_tx), std::move(wake_frame_loop))) panic("failed to spawn thread");
  app->cards_rx = std::move(cards_rx);
  return app;
}

// Results the frame awaits end its wait when they arrive, instead of the loop
// repainting until they are there.
void wake_on_results(AppState& app, std::function<void()> wake_frame_loop) {
  app.frame_wake = std::make_shared<WakeSignal>(std::move(wake_frame_loop));
  app.preview_rx.wake_on_send(app.frame_wake);
  app.exif_rx.wake_on_send(app.frame_wake);
  app.auto_rx.wake_on_send(app.frame_wake);
  app.develop_rx.wake_on_send(app.frame_wake);
}

void on_exit(AppState& app) {
  if (std::shared_ptr<WorkQueue> queue = std::move(app.work_queue)) {
    app.work_queue.reset();
    queue->shutdown();
  }
  if (std::shared_ptr<std::atomic<bool>> cancel = std::move(app.exif_scan_cancel)) {
    app.exif_scan_cancel.reset();
    cancel->store(true);
  }
  // An answer that came after the last frame took the AI's in is saved too.
  take_ai_answers(app);
  flush_sidecars(app);
  const KeptAside kept = keep_unsaved_records(app);
  if (kept.error) std::fprintf(stderr, "vantelle: %s\n", kept.error->c_str());
  if (kept.kept) std::fprintf(stderr, "vantelle: %s\n", kept_aside_text(*kept.kept).c_str());
}

}  // namespace vt
