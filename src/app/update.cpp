#include "app/update.h"

#include <imgui.h>

#include <functional>

#include "app/app_state.h"
#include "app/catalog_ops.h"
#include "app/clear_fill.h"
#include "app/folder_open.h"
#include "app/frame_steps.h"
#include "app/previews.h"
#include "app/sidecar_writer.h"
#include "app/style.h"
#include "views/develop_sliders.h"
#include "views/folder_browser.h"
#include "views/panels.h"
#include "views/toolbar.h"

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
  r.ai_pending = app.ai_worker && app.ai_worker->pending ? app.ai_worker->pending->load() : 0;
  r.model_pulling = app.pull_rx.has_value();
  r.ai_results = app.ai_results_applied;
  r.job_running = app.job.has_value();
  r.source_scanning = app.source_scanning;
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
  RepaintPlan plan = plan_repaint(repaint_reasons(app));
  if (sidecar_save_due(app, slider_held, app.clock())) save_sidecars(app);
  const FilterSettings filters_before = app.filters;
  const bool sort_before = app.sort_by_rating;
  panels(app);
  if (!(app.filters == filters_before) || app.sort_by_rating != sort_before) refresh_visible(app);
  windows(app);
  folder_browser_window(app);
  yield_workers_to_previews(app);
  // What the panels and windows started may only add frames.
  plan = earliest(plan, plan_repaint(repaint_reasons(app)));
  plan = earliest(plan, regroup_wake(app.bursts_dirty, app.last_burst_grouping, Clock::now()));
  plan = earliest(plan, develop_settle_wake(app.last_develop_change, Clock::now()));
  plan = earliest(plan, sidecar_step(app));
  // After the writer's outcomes: a failed save asks for its retry.
  plan = earliest(plan, sidecar_save_wake(app, app.slider_dragging, app.clock()));
  plan = earliest(plan, folder_load_wake(app));
  if (key_presses_waiting()) plan = RepaintPlan::at_once();
  return plan;
}

}  // namespace vt
