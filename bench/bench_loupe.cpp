// Per-frame cost of the bottom strip at two folder sizes and of the loupe
// zooming and panning a 2400-pixel preview, in a headless toolkit context
// (the draw lists are built as in the program; nothing is rasterised).
#include <imgui.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "app/texture.h"
#include "views/loupe.h"
#include "views/panels.h"
#include "headless_ui.h"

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
  ImGui::DestroyContext();
  return 0;
}
