// Frame cost of the side panels with every section open on a 10,000-photo
// folder, the same with a photo of 1,000 and of 500,000 keywords selected,
// and the quick develop a slider drag redoes in every frame.
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "state/app_state.h"
#include "look/fonts.h"
#include "look/style.h"
#include "develop/develop.h"
#include "panels/develop_sliders.h"
#include "panels/left_panel.h"
#include "panels/right_panel.h"
#include "support/headless_ui.h"

namespace {

using namespace vt;
using Ms = std::chrono::duration<double, std::milli>;

// Every third photo gets a record: stars cycle 0 to 5, every seventh is tagged and every eleventh
// rejected. Only photo 0, the current one, gets a histogram, EXIF and develop settings, so the
// right panel has full sections to draw for the selected photo.
void fill_folder(AppState& app, size_t n) {
  app.folder = "/bench/folder";
  for (size_t i = 0; i < n; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/bench/folder/IMG_%05zu.jpg", i);
    app.files.push_back(name);
    if (i % 3 == 0) {
      ImageMeta m;
      m.stars = static_cast<uint8_t>(i % 6);
      m.tagged = i % 7 == 0;
      m.reject = i % 11 == 0;
      app.metas[name] = m;
    }
    // Every fourth index adds a burst entry naming the same file twice; with n = 10000 that is
    // 2500 entries.
    if (i % 4 == 0 && i + 1 < n) app.bursts.push_back({name, name});
  }
  app.visible = app.files;
  app.current = 0;
  const std::string& p = app.files[0];
  Histogram h;
  for (int c = 0; c < 3; ++c)
    for (int b = 0; b < 64; ++b) h.bins[c][b] = static_cast<uint32_t>(100 + b * (c + 1));
  app.histograms[p] = h;
  ExifSummary e;
  e.camera = "Camera";
  e.lens = "Lens 35mm";
  e.f_number = 2.8;
  e.iso = 200;
  app.exif[p] = e;
  AdjustParams a;
  a.brightness = 0.3f;
  app.develop[p] = a;
}

// A fixed position and size with zero padding keep each frame's layout identical, so timings
// compare across frames and runs.
void panel(const char* id, ImVec2 pos, ImVec2 size, void (*body)(AppState&), AppState& app) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin(id, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  body(app);
  ImGui::End();
  ImGui::PopStyleVar();
}

}  // namespace

int main() {
  test::make_headless_context();

  AppState app;
  app.style_applied = true;
  fill_folder(app, 10000);

  auto frame = [&] {
    ImGui::NewFrame();
    panel("##left", ImVec2(0, 44), ImVec2(260, 704), left_panel_frame, app);
    panel("##right", ImVec2(1080, 44), ImVec2(320, 704), right_panel_frame, app);
    ImGui::Render();
  };
  // Twenty untimed frames first, so one-time work in the first frames stays out of the per-frame
  // figure.
  for (int i = 0; i < 20; ++i) frame();
  const int frames = 500;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame();
  double per_frame = Ms(std::chrono::steady_clock::now() - t0).count() / frames;
  std::printf("side_panels_frame_10000: %.3f ms\n", per_frame);

  // The selected photo's record holds a long keyword list.
  double load = -1;
  // The first field of /proc/loadavg is the one-minute load average; -1 is printed when the file
  // is missing or unreadable, as off Linux.
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  std::printf("keywords_load_average: %.2f\n", load);
  for (const size_t keywords : {size_t{1000}, size_t{500000}}) {
    // The list is replaced each pass, so the 500,000 run does not also carry the 1,000 keywords
    // before it.
    ImageMeta& m = app.metas[app.files[0]];
    m.iptc = IptcData{};
    for (size_t k = 0; k < keywords; ++k) m.iptc->keywords.push_back("mot-clé " + std::to_string(k));
    for (int i = 0; i < 5; ++i) frame();
    const int kw_frames = 50;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kw_frames; ++i) frame();
    std::printf("side_panels_frame_selected_%zu_keywords: %.3f ms\n", keywords,
                Ms(std::chrono::steady_clock::now() - t0).count() / kw_frames);
  }
  // The keyword list is dropped so the drag timing below measures the develop alone.
  app.metas[app.files[0]].iptc.reset();

  // A slider drag in the grid view: every frame the settings change, so the
  // panel develops the 400-px copy again on the GUI thread.
  ColorImage small{400, 267, std::vector<uint8_t>(400 * 267 * 4)};
  // Alpha stays opaque; the colour channels get a scrambled pattern from multiplying the index, so
  // the develop works on varied values rather than a flat image.
  for (size_t i = 0; i < small.rgba.size(); ++i)
    small.rgba[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>((i * 2654435761u) >> 13);
  const std::string& current = app.files[0];
  app.small_images[current] = std::make_shared<const ColorImage>(small);
  const int drag_frames = 120;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < drag_frames; ++i) {
    // Both values move every frame, e.g. frame 5 gives brightness -0.95 and clarity 5, so no two
    // successive frames share settings.
    app.develop[current].brightness = -1.0f + 0.01f * static_cast<float>(i % 200);
    app.develop[current].clarity = static_cast<float>(i % 50);
    frame();
  }
  std::printf("slider_drag_frame_grid: %.3f ms\n",
              Ms(std::chrono::steady_clock::now() - t0).count() / drag_frames);
  ImGui::DestroyContext();
  return 0;
}
