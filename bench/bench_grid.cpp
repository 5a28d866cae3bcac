// The main road on a 10,000-photo folder, whole frames of the interface
// (headless toolkit, counting texture backend): thumbnails streaming in,
// scrolling the grid, holding an arrow key, and what an idle window asks for.
#include <imgui.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "state/app_state.h"
#include "state/displayed_list.h"
#include "look/fonts.h"
#include "frame/key_capture.h"
#include "look/style.h"
#include "frame/update.h"
#include "support/headless_ui.h"
#include "support/queue_picks.h"

namespace {

using namespace vt;
using Ms = std::chrono::duration<double, std::milli>;
constexpr size_t kPhotos = 10000;

struct Frames {
  std::vector<double> ms;
  size_t max_thumb_textures = 0;
  double p95() {
    if (ms.empty()) return 0.0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  }
};

RepaintPlan run_frame(AppState& app, Frames* out) {
  const auto t0 = std::chrono::steady_clock::now();
  ImGui::NewFrame();
  const RepaintPlan plan = update(app);
  ImGui::Render();
  const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
  flush_texture_deletes();
  if (out) {
    out->ms.push_back(ms);
    out->max_thumb_textures = std::max(out->max_thumb_textures, app.thumb_textures.size());
  }
  return plan;
}

}  // namespace

int main() {
  test::make_headless_context();
  ImGuiIO& io = ImGui::GetIO();

  AppState app;
  app.folder = "/bench/shoot";
  for (size_t i = 0; i < kPhotos; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/bench/shoot/IMG_%05zu.JPG", i);
    app.files.push_back(name);
    if (i % 5 == 0) app.metas[name].stars = static_cast<uint8_t>(1 + i % 5);
    if (i % 7 == 0) app.metas[name].color = static_cast<uint8_t>(1 + i % 5);
  }
  app.work_queue = std::make_shared<WorkQueue>();
  refresh_visible(app);
  auto [tx, rx] = channel<DecodeResult>();
  app.thumbs_rx = std::move(rx);
  auto thumb = std::make_shared<ColorImage>();
  thumb->width = 384;
  thumb->height = 256;
  thumb->rgba.assign(size_t(384) * 256 * 4, 128);
  io.MousePos = ImVec2(700, 400);  // over the grid

  // 1. Every thumbnail arrives (32 per frame) while the grid shows its top.
  for (const std::string& p : app.visible) tx.send(DecodeResult{p, thumb, {}, nullptr});
  Frames fill;
  while (app.thumbs_missing > 0 && fill.ms.size() < 2000) run_frame(app, &fill);
  const size_t fill_frames = fill.ms.size();

  // 2. Scrolling down ten wheel notches per frame, then back up; evicted
  //    thumbnails come back through the queue, answered at once as the disk
  //    cache would.
  Frames scroll;
  size_t scrolled_to = 0;
  for (int f = 0; f < 600; ++f) {
    io.MouseWheel = f < 300 ? -10.0f : 10.0f;
    if (f == 300) scrolled_to = app.thumb_residency.window_start;
    run_frame(app, &scroll);
    io.MouseWheel = 0.0f;
    while (std::optional<std::string> p = vt::test::try_take_next(*app.work_queue))
      tx.send(DecodeResult{*p, thumb, {}, nullptr});
  }

  // 3. Holding the right arrow: one auto-repeat per frame.
  Frames arrow;
  for (int f = 0; f < 600; ++f) {
    record_key_event(waiting_key_presses(), GLFW_KEY_RIGHT, GLFW_REPEAT, 0);
    run_frame(app, &arrow);
  }

  // 4. Nothing happens: frames at 60 Hz until the window asks for none (the
  //    current photo's preview and EXIF jobs, the burst regrouping settle).
  int asked = 0;
  for (int f = 0; f < 300; ++f) {
    while (std::optional<std::string> p = vt::test::try_take_next(*app.work_queue))
      tx.send(DecodeResult{*p, thumb, {}, nullptr});
    if (run_frame(app, nullptr).kind == RepaintPlan::Kind::Idle) break;
    ++asked;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  size_t more = 0;
  for (int f = 0; f < 10; ++f) more += run_frame(app, nullptr).kind == RepaintPlan::Kind::Idle ? 0 : 1;

  std::printf("scrolled_to_position: %zu photos\n", scrolled_to);
  std::printf("arrow_moves: %zu photos\n", app.current.value_or(0));
  std::printf("fill_frames: %zu frames\n", fill_frames);
  std::printf("fill_frame_p95: %.2f ms\n", fill.p95());
  std::printf("scroll_frame_p95: %.2f ms\n", scroll.p95());
  std::printf("arrow_frame_p95: %.2f ms\n", arrow.p95());
  std::printf("resident_thumbnails_max: %zu textures\n",
              std::max({fill.max_thumb_textures, scroll.max_thumb_textures, arrow.max_thumb_textures}));
  std::printf("settle_frames: %d frames\n", asked);
  std::printf("idle_frames_asked: %zu frames\n", more);
  ImGui::DestroyContext();
  return 0;
}
