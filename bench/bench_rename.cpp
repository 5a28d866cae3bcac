// The rename window's frame on 2,000 targets (targets, memoised plan with its
// existence queries, the preview drawn) and the rename of 2,000 photos with
// their sidecars, state re-keying and refresh included.
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "state/rename_apply.h"
#include "util/photo_paths.h"
#include "support/temp_dir.h"
#include "support/headless_ui.h"
#include "windows/rename_window.h"

namespace {

using namespace vt;
using Ms = std::chrono::duration<double, std::milli>;

// Each photo has a sidecar, so every rename moves 4,000 files.
constexpr size_t kPhotos = 2000;

// Real files are written for each photo and its XMP sidecar, so the rename moves files on disk.
// Every photo also has a rating, EXIF date, develop and crop, so all four maps are re-keyed in the
// timed rename. All share one date, leaving only the sequence number to tell names apart.
void fill_folder(AppState& app, const std::string& dir) {
  app.folder = dir;
  app.files.clear();
  for (size_t i = 0; i < kPhotos; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/IMG_%05zu.jpg", i);
    const std::string path = dir + name;
    std::ofstream(path) << "photo " << i;
    std::ofstream(xmp_sidecar_path(path)) << "sidecar " << i;
    app.files.push_back(path);
    app.metas[path].stars = uint8_t(i % 6);
    app.exif[path].date = "2024-05-01 10:00:00";
    app.develop[path].brightness = 0.1f;
    app.crops[path] = CropRect{0.1f, 0, 1, 1};
  }
  app.visible = app.files;
  app.current = 0;
}

// Takes a copy and sorts it; for an even count it returns the upper middle, e.g. index 100 of 200.
// The vector must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  test::make_headless_context(ImVec2(1400, 900));
  test::TempDir dir;
  AppState app;
  app.style_applied = true;
  fill_folder(app, dir.path());

  // Default template "{date}_{seq:4}": every new path differs from its source.
  auto frame = [&] {
    ImGui::NewFrame();
    ImGui::SetNextWindowSize(ImVec2(480, 420));
    ImGui::Begin("Renommer par lot", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings);
    rename_window(app);
    ImGui::End();
    ImGui::Render();
  };
  // Ten untimed frames come before the 200 timed ones.
  for (int i = 0; i < 10; ++i) frame();
  std::vector<double> frames;
  for (int i = 0; i < 200; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    frames.push_back(Ms(std::chrono::steady_clock::now() - t0).count());
  }
  std::printf("rename_window_frame_2000: %.3f ms\n", median(frames));

  // Renames back and forth between two templates.
  std::vector<double> runs;
  // Alternating a_ and b_ means each run renames from the other template's names, so all 2,000
  // photos move every time, starting from the IMG_ names on the first run.
  for (int i = 0; i < 6; ++i) {
    app.rename_form.template_text = i % 2 ? "b_{seq:5}" : "a_{seq:5}";
    const auto t0 = std::chrono::steady_clock::now();
    execute_rename(app);
    runs.push_back(Ms(std::chrono::steady_clock::now() - t0).count());
    // The first error ends the benchmark with exit code 1, so no timing is printed for a failed
    // rename.
    if (!app.rename_form.errors.empty()) {
      std::fprintf(stderr, "rename failed: %s\n", app.rename_form.errors.front().c_str());
      return 1;
    }
  }
  // Of six runs, index 3 after sorting is taken, the upper of the two middle values.
  std::printf("rename_2000_photos: %.1f ms\n", median(runs));
  ImGui::DestroyContext();
  return 0;
}
