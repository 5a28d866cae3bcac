#include "frame/update.h"

#include <imgui.h>

#include <functional>
#include <utility>

#include "state/app_state.h"
#include "look/clear_fill.h"
#include "state/folder_open.h"
#include "state/intake.h"
#include "assistant/ai_step.h"
#include "frame/keys.h"
#include "frame/key_capture.h"
#include "frame/window_input.h"
#include "state/previews.h"
#include "state/sidecar_save.h"
#include "look/style.h"
#include "state/develop_edits.h"
#include "windows/folder_browser.h"
#include "frame/top_bar.h"
#include "frame/status_bar.h"
#include "views/strip.h"
#include "panels/left_panel.h"
#include "panels/right_panel.h"
#include "views/central.h"
#include "windows/ai_console_window.h"
#include "windows/transfer_window.h"
#include "windows/export_window.h"
#include "windows/rename_window.h"
#include "windows/display_window.h"
#include "windows/ingest_window.h"
#include "state/displayed_list.h"
#include "state/burst_step.h"
#include "panels/toolbar.h"

namespace vt {

namespace {

struct PanelRect {
  ImVec2 pos, size;
};

// The panel's fill is cleared rather than drawn (clear_fill.h); the frame
// itself is cleared to the panels' colour, which needs no clear of its own.
void panel(const char* id, PanelRect r, ImVec2 padding, ImU32 fill, void (*body)(AppState&),
           AppState& app) {
  ImGui::SetNextWindowPos(r.pos);
  ImGui::SetNextWindowSize(r.size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0.0f, 0.0f));  // 28-point status bar
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoBringToFrontOnFocus |
                                     ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground;
  if (fill != col::clear)
    add_clear_fill(*ImGui::GetBackgroundDrawList(), r.pos, ImVec2(r.pos.x + r.size.x, r.pos.y + r.size.y), fill);
  const bool shown = ImGui::Begin(id, nullptr, flags);
  ImGui::PopStyleVar(4);
  if (shown) body(app);
  ImGui::End();
}

// The seven panels; each takes its room from what the ones before it left.
void panels(AppState& app) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const float x0 = vp->WorkPos.x, y0 = vp->WorkPos.y, w = vp->WorkSize.x, h = vp->WorkSize.y;
  const float top = size::top_bar, status = size::status_bar, strip = size::strip;
  const float left = size::left_panel, right = size::right_panel;
  const float mid_top = y0 + top, mid_h = h - top - status - strip;
  panel("##top_panel", {{x0, y0}, {w, top}}, {12, 0}, col::panel, top_panel, app);
  panel("##bottom_panel", {{x0, y0 + h - status}, {w, status}}, {14, 0}, col::panel, bottom_panel, app);
  panel("##bottom_strip", {{x0, y0 + h - status - strip}, {w, strip}}, {0, 0}, col::panel, bottom_strip,
        app);
  panel("##left_panel", {{x0, mid_top}, {left, mid_h}}, {0, 0}, col::panel, left_panel_frame, app);
  panel("##right_panel", {{x0 + w - right, mid_top}, {right, mid_h}}, {0, 0}, col::panel,
        right_panel_frame, app);
  const float mid_w = w - left - right, tool = toolbar_height(app, mid_w);
  panel("##toolbar_panel", {{x0 + left, mid_top}, {mid_w, tool}}, {size::toolbar_margin, 0}, col::panel,
        toolbar_panel, app);
  panel("##central_panel", {{x0 + left, mid_top + tool}, {mid_w, mid_h - tool}}, {0, 0}, col::central_bg,
        central_panel, app);
}

// Shows one window while its flag is set; the close button clears the flag
// in the same frame.
void window(const char* title, bool& flag, ImVec2 default_size, bool resizable,
            const std::function<void()>& body) {
  if (!flag) return;
  bool open = true;
  ImGui::SetNextWindowSize(default_size, ImGuiCond_FirstUseEver);
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings;
  if (!resizable) flags |= ImGuiWindowFlags_NoResize;
  if (ImGui::Begin(title, &open, flags)) body();
  ImGui::End();
  flag = open;
}

void windows(AppState& app) {
  window("Console IA", app.console_open, {700, 400}, true, [&] { ai_console_window(app); });
  window("Copier / Déplacer", app.transfer_open, {420, 420}, false, [&] { transfer_window(app); });
  window("Exporter en JPEG", app.export_open, {420, 420}, false, [&] { export_window(app); });
  window("Renommer par lot", app.rename_open, {480, 420}, false, [&] { rename_window(app); });
  window("Affichage", app.display_open, {420, 420}, false,
         [&] { display_settings_body(app.thumb_label_template); });
  window("Ingest", app.ingest_open, {480, 420}, false, [&] { ingest_window(app); });
}

}  // namespace

bool results_streaming(AppState& app) {
  // A download's progress and an AI exchange's snapshots keep coming until
  // they end: their wakes are paced too.
  if (app.pull_rx) return true;
  if (app.ai_worker && app.ai_worker->pending && app.ai_worker->pending->load() > 0) return true;
  if (!app.work_queue) return false;
  if (app.work_queue->pending_count() > 0) return true;
  // Rearmed before the look: a result sent after it wakes the loop again.
  if (app.frame_wake) app.frame_wake->rearm();
  return app.work_queue->decoding_count() > 0;
}

RepaintReasons repaint_reasons(const AppState& app) {
  RepaintReasons r;
  r.thumbs_queued = app.thumbs_rx && app.thumbs_rx->has_message();
  r.thumbs_held = app.thumb_residency.waiting;
  r.previews_held = !app.held_previews.empty();
  r.slider_dragging = app.slider_dragging;
  if (app.ai_worker) {
    // The count first: the worker sends a job's answer before it counts the
    // job off, so an answer that came after the frame's AI step is either
    // still counted or already waiting in its channel.
    r.ai_pending = app.ai_worker->pending ? app.ai_worker->pending->load() : 0;
    r.ai_answers_waiting = app.ai_worker->result_rx.has_message() || app.ai_worker->journal_rx.has_message();
  }
  r.ai_results = app.ai_results_applied;
  r.job_running = app.job.has_value();
  r.source_scanning = app.ingest_form.scanning;
  r.ingest_open = app.ingest_open;
  return r;
}

RepaintPlan update(AppState& app) {
  // Before any channel is looked at: a result sent from here on wakes the loop again.
  if (app.frame_wake) app.frame_wake->rearm();
  apply_style(app);
  const bool slider_held = app.slider_dragging;  // as the last frame's panels left it
  app.slider_dragging = false;
  take_folder_load(app);
  take_in_results(app);
  poll_ai(app);
  regroup_bursts(app);
  handle_keys(app);
  if (app.view_mode == ViewMode::Loupe) loupe_prefetch(app);
  if (app.before_repaint_plan) app.before_repaint_plan();
  RepaintPlan plan = plan_repaint(repaint_reasons(app));
  if (sidecar_save_due(app, slider_held, app.clock())) save_sidecars(app);
  const FilterSettings filters_before = app.filters;
  const bool sort_before = app.sort_by_rating;
  panels(app);
  if (!(app.filters == filters_before) || app.sort_by_rating != sort_before) refresh_visible(app);
  windows(app);
  folder_browser_window(app);
  // Once every place that can run the blocking picker is past, and before
  // waiting keys ask for the next frame.
  if (std::exchange(app.picker_was_open, false)) drop_waiting_input();
  yield_workers_to_previews(app);
  // What the panels and windows started may only add frames.
  plan = earliest(plan, plan_repaint(repaint_reasons(app)));
  // The frame's throttles read the state's clock, which tests move themselves.
  const Instant later = app.clock();
  plan = earliest(plan, regroup_wake(app.bursts_dirty, app.last_burst_grouping, later));
  plan = earliest(plan, develop_settle_wake(app.last_develop_change, later));
  plan = earliest(plan, sidecar_step(app));
  // After the writer's outcomes: a failed save asks for its retry.
  plan = earliest(plan, sidecar_save_wake(app, app.slider_dragging, app.clock()));
  plan = earliest(plan, folder_load_wake(app));
  if (key_presses_waiting()) plan = RepaintPlan::at_once();
  return plan;
}

}  // namespace vt
