// Per-frame cost of the bottom strip at two folder sizes, of the loupe zooming
// and panning a 2400-pixel preview, of its clipping overlay at 20× zoom and of
// a develop-slider drag, in a headless toolkit context (the draw lists are built
// as in the program; nothing is rasterised), and the time from a slider release
// to the full-size develop texture (pool develop and intake; the texture
// backend is the counting fake, so no GPU upload is included).
#include <imgui.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "state/app_state.h"
#include "state/intake.h"
#include "textures/texture.h"
#include "imaging/overlay_grids.h"
#include "imaging/small_copy.h"
#include "state/live_develop.h"
#include "views/loupe.h"
#include "views/loupe_overlays.h"
#include "views/strip.h"
#include "support/headless_ui.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class Body>
double frame_micros(int frames, Body body) {
  ImGuiIO& io = ImGui::GetIO();
  const auto t0 = Clock::now();
  for (int f = 0; f < frames; ++f) {
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    body(f);
    ImGui::Render();
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / frames;
}

void in_window(const char* id, ImVec2 pos, ImVec2 size, void (*fn)(vt::AppState&),
               vt::AppState& app) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::Begin(id, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse);
  fn(app);
  ImGui::End();
  ImGui::PopStyleVar();
}

vt::ColorImage image(uint32_t w, uint32_t h) {
  vt::ColorImage img;
  img.width = w;
  img.height = h;
  img.rgba.assign(static_cast<size_t>(w) * h * 4, 128);
  return img;
}

void fill_folder(vt::AppState& app, size_t n) {
  const vt::TextureHandle thumb = vt::upload_texture(image(384, 256), "thumb");
  app.visible.clear();
  app.thumb_textures.clear();
  for (size_t i = 0; i < n; ++i) {
    std::string p = "/photos/IMG_" + std::to_string(100000 + i) + ".jpg";
    app.thumb_textures[p] = thumb;
    app.metas[p].stars = static_cast<uint8_t>(i % 6);
    app.visible.push_back(std::move(p));
  }
  app.files = app.visible;
  app.current = n / 2;
}

}  // namespace

int main() {
  vt::test::make_headless_context({1400, 900}, false);
  ImGuiIO& io = ImGui::GetIO();

  for (size_t n : {100u, 10000u}) {
    vt::AppState app;
    fill_folder(app, n);
    frame_micros(10, [&](int) { in_window("##strip", {0, 748}, {1400, 124}, vt::bottom_strip, app); });
    const double us = frame_micros(
        500, [&](int) { in_window("##strip", {0, 748}, {1400, 124}, vt::bottom_strip, app); });
    std::printf("strip_frame_%zu_photos: %.1f us\n", n, us);
  }

  vt::AppState app;
  fill_folder(app, 3);
  const std::string photo = app.visible[*app.current];
  app.preview_lru.insert(photo, vt::upload_texture(image(2400, 1600), "preview::" + photo));
  app.exif[photo] = vt::ExifSummary{};
  const double us = frame_micros(600, [&](int f) {
    // Wheel in and out around the pointer, then drag across the view.
    io.MousePos = {500.0f + static_cast<float>(f % 200), 400.0f};
    io.MouseWheel = (f % 60) < 40 ? 1.0f : -0.5f;
    io.MouseDown[0] = (f % 60) >= 40;
    in_window("##central", {260, 84}, {820, 664}, vt::loupe_view, app);
  });
  std::printf("loupe_frame_zoom_pan_2400px: %.1f us\n", us);

  // Clipping overlay at 20× zoom over a 2400 × 1600 preview (150 × 100 cells,
  // every one clipped): the time to build its draw list in one frame.
  {
    vt::ClippingGrid g;
    g.cols = 150;
    g.rows = 100;
    g.highlights.assign(15000, 200);
    g.shadows.assign(15000, 200);
    app.clipping[photo] = g;
    app.loupe_over = app.loupe_under = true;
    const vt::RectF view{260, 84, 1080, 748};
    const vt::RectF image{670 - 8200 * 1.1f, 416 - 5466 * 1.3f, 670 + 8200 * 0.9f, 416 + 5466 * 0.7f};
    double overlay_us = 0;
    int quads = 0;
    const int frames = 400;
    frame_micros(frames, [&](int) {
      in_window("##central", {0, 0}, {1400, 900}, [](vt::AppState&) {}, app);
      ImDrawList* dl = ImGui::GetForegroundDrawList();
      dl->PushClipRect({view.x0, view.y0}, {view.x1, view.y1}, true);
      const int before = dl->VtxBuffer.Size;
      const auto t0 = Clock::now();
      vt::clipping_overlay(dl, image, app, photo);
      overlay_us += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      quads = (dl->VtxBuffer.Size - before) / 4;
      dl->PopClipRect();
    });
    std::printf("clipping_overlay_build_20x_zoom: %.4f ms\n", overlay_us / frames / 1000.0);
    std::printf("clipping_overlay_cells_submitted_20x_zoom: %d cells\n", quads);
    app.loupe_over = app.loupe_under = false;
  }

  // A develop slider dragged in the loupe: every frame new settings, a quick
  // develop of the 400-pixel copy and no full-size job.
  {
    const vt::SharedImage full = std::make_shared<const vt::ColorImage>(image(2400, 1600));
    app.full_images[photo] = full;
    app.small_images[photo] = std::make_shared<const vt::ColorImage>(vt::make_small_copy(*full));
    const int frames = 300;
    const double drag_us = frame_micros(frames, [&](int f) {
      app.slider_dragging = true;
      vt::AdjustParams p;
      p.brightness = -1.0f + 0.005f * static_cast<float>(f % 400);
      if (p.brightness == 0.0f) p.brightness = 0.001f;
      app.develop[photo] = p;
      app.last_develop_change = vt::Clock::now();
      in_window("##central", {260, 84}, {820, 664}, vt::loupe_view, app);
    });
    std::printf("loupe_drag_frame_gui_time: %.3f ms\n", drag_us / 1000.0);
    app.slider_dragging = false;

    // Release: the settings rest, the next frame starts the full-size develop.
    double total_ms = 0;
    const int runs = 10;
    for (int r = 0; r < runs; ++r) {
      vt::AdjustParams p;
      p.brightness = 0.25f + 0.01f * static_cast<float>(r);
      app.develop[photo] = p;
      app.last_develop_change = vt::Clock::now() - std::chrono::milliseconds(41);
      const auto t0 = Clock::now();
      vt::live_develop(app, photo);
      while (!(app.develop_hi.count(photo) && app.develop_hi[photo].params == p)) vt::take_in_results(app);
      total_ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    std::printf("slider_release_to_full_size_texture_2400px: %.1f ms\n", total_ms / runs);
  }
  ImGui::DestroyContext();
  return 0;
}
