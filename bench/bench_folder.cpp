// Opening a large folder, rebuilding its displayed list, grouping its bursts and
// reading EXIF summaries. Prints one line per figure.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "state/app_state.h"
#include "state/displayed_list.h"
#include "state/burst_step.h"
#include "state/folder_open.h"
#include "catalog/exif_summary.h"
#include "sidecars/xmp_writer.h"
#include "support/decode_fixtures.h"
#include "support/temp_dir.h"
#include "support/tiff_builder.h"
#include "support/process_io.h"

namespace {

using namespace vt;
using Seconds = std::chrono::duration<double>;

constexpr size_t kPhotos = 10000;

template <class F>
double best_ms(int runs, F&& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

std::string photo_name(size_t i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "IMG_%05zu.jpg", i);
  return buf;
}

// 10,000 small JPEGs (768 x 512) with EXIF, a JSON sidecar naming every one and an XMP sidecar each.
void make_folder(const std::string& dir) {
  const fx::Bytes picture = fx::jpeg_quadrants(768, 512, fx::kRed, fx::kGreen, fx::kBlue, fx::kWhite);
  std::string json = "{\"entries\": {";
  for (size_t i = 0; i < kPhotos; ++i) {
    char date[32];
    std::snprintf(date, sizeof date, "2024:03:15 10:%02zu:%02zu", (i / 60) % 60, i % 60);
    const std::string tiff = test::build_tiff(
        {test::ascii(0x010F, i % 3 ? "Canon" : "Acme"), test::ascii(0x0110, "Canon EOS R5")},
        {test::rational(0x829A, 1, 250), test::short_tag(0x8827, 400), test::ascii(0x9003, date)});
    const std::string name = photo_name(i);
    const std::string exif = "Exif" + std::string(2, '\0') + tiff;
    fx::write_file(dir + "/" + name, fx::insert_segment(picture, 0xE1, fx::Bytes(exif.begin(), exif.end())));
    ImageMeta meta;
    meta.stars = uint8_t(i % 6);
    meta.tagged = i % 7 == 0;
    AdjustParams develop;
    develop.contrast = float(i % 5);
    test::write_file(dir + "/" + name.substr(0, name.size() - 3) + "xmp",
                     xmp_packet_text(dir + "/" + name, meta, develop, std::nullopt));
    json += (i ? ",\n" : "\n") + std::string("\"") + name + "\": {\"stars\": " + std::to_string(i % 6) +
            ", \"color\": null, \"reject\": false, \"tagged\": false}";
  }
  json += "}}";
  test::write_file(dir + "/.vantelle.json", json);
}

// JPEGs without EXIF data (exported, edited, downloaded), of a camera-like
// scene: what the EXIF look reads of each, beyond the file itself that the
// thumbnail reads. Measured before any folder is opened, when no other
// thread reads.
void exifless_jpegs() {
  test::TempDir dir;
  const fx::Bytes picture = fx::jpeg_with_grain(fx::plasma_scene(3000, 2000, 3), 3000, 2000, 3, 94, 16);
  constexpr size_t kFiles = 100;
  std::vector<std::string> paths;
  for (size_t i = 0; i < kFiles; ++i) {
    paths.push_back(dir.path() + "/" + photo_name(i));
    fx::write_file(paths.back(), picture);
  }
  (void)read_exif_summary(paths[0]);
  const uint64_t before = test::bytes_asked_so_far();
  const double ms = best_ms(1, [&] {
    for (const auto& p : paths) (void)read_exif_summary(p);
  });
  std::printf("exifless_jpeg_size: %.2f MB\n", double(picture.size()) / 1e6);
  std::printf("exifless_jpeg_exif_look_bytes_asked_per_file: %.1f KiB\n",
              double(test::bytes_asked_so_far() - before) / kFiles / 1024);
  std::printf("read_exif_summary_exifless_jpeg: %.0f files/s\n", kFiles / (ms / 1000.0));
}

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Opens the folder and takes it in as soon as it has been read.
void open_and_take_in(AppState& app, const std::string& dir) {
  open_folder(app, dir);
  for (take_folder_load(app); app.folder_load; take_folder_load(app)) std::this_thread::yield();
}

constexpr size_t kFirstScreen = 12;  // the grid's first rows at 1400 x 900

struct OpenFrames {
  double max_cpu_ms = 0;
  double first_screen_ms = -1;  // stays negative when it never came
};

// The GUI thread's share of opening the folder, frame by frame as the window
// runs it, drawing and the rest of the frame left out (hence the figure's
// name): the click's frame, then
// a frame every 5 ms while the folder is read and back to back once its
// thumbnails come (at most 32 a frame), until the first 12 displayed photos
// have theirs.
OpenFrames open_to_first_screen(AppState& app, const std::string& dir) {
  OpenFrames r;
  const auto t0 = std::chrono::steady_clock::now();
  const auto frame = [&](auto&& body) {
    const double c0 = thread_cpu_ms();
    body();
    r.max_cpu_ms = std::max(r.max_cpu_ms, thread_cpu_ms() - c0);
  };
  frame([&] { open_folder(app, dir); });
  std::unordered_set<std::string> shown;
  while (shown.size() < kFirstScreen && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(app.folder_load ? 5 : 1));
    frame([&] {
      take_folder_load(app);
      if (!app.thumbs_rx) return;
      const size_t screen = std::min(kFirstScreen, app.visible.size());
      DecodeResult d;
      for (int n = 0; n < 32 && app.thumbs_rx->try_recv(d) == RecvStatus::Message; ++n)
        if (std::find(app.visible.begin(), app.visible.begin() + screen, d.path) != app.visible.begin() + screen)
          shown.insert(d.path);
    });
  }
  if (shown.size() == kFirstScreen)
    r.first_screen_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

void run() {
  exifless_jpegs();
  test::TempDir data;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  test::TempDir dir;
  make_folder(dir.path());

  {
    AppState app;
    const double first = best_ms(1, [&] { open_and_take_in(app, dir.path()); });
    const double ms = best_ms(3, [&] { open_and_take_in(app, dir.path()); });
    std::printf("open_folder_10000_json_xmp_first: %.1f ms\n", first);
    std::printf("open_folder_10000_json_xmp: %.1f ms\n", ms);
    std::printf("open_folder_photos_listed: %zu photos\n", app.files.size());
  }
  {
    // Warm: the page cache and the thumbnail cache hold the first screen.
    AppState app;
    (void)open_to_first_screen(app, dir.path());
    std::vector<OpenFrames> runs;
    for (int i = 0; i < 5; ++i) runs.push_back(open_to_first_screen(app, dir.path()));
    double worst_cpu = 0;
    for (const OpenFrames& f : runs) worst_cpu = std::max(worst_cpu, f.max_cpu_ms);
    std::sort(runs.begin(), runs.end(),
              [](const OpenFrames& a, const OpenFrames& b) { return a.first_screen_ms < b.first_screen_ms; });
    std::printf("open_10k_gui_frame_max_cpu_without_drawing: %.1f ms\n", worst_cpu);
    std::printf("open_10k_first_screen_median: %.1f ms\n", runs[runs.size() / 2].first_screen_ms);
  }

  AppState app;
  app.files.clear();
  for (size_t i = 0; i < kPhotos; ++i) {
    const std::string path = dir.path() + "/" + photo_name(i);
    app.files.push_back(path);
    if (i % 2) app.metas[path].stars = uint8_t(i % 6);
    ExifSummary& s = app.exif[path];
    s.camera = i % 3 ? "Canon EOS R5" : "Acme X1";
    s.lens = "RF 24-70mm F2.8";
    s.capture_ms = int64_t(i / 4) * 3000 + int64_t(i % 4) * 400;  // bursts of four
  }
  app.work_queue = std::make_shared<WorkQueue>();
  app.current = 0;
  std::printf("refresh_visible_by_name: %.2f ms\n", best_ms(20, [&] { refresh_visible(app); }));
  app.sort_by_rating = true;
  app.search_text = "  CANON ";
  std::printf("refresh_visible_rating_and_search: %.2f ms\n", best_ms(20, [&] { refresh_visible(app); }));
  app.search_text = "été";  // a non-ASCII key against ASCII texts
  std::printf("refresh_visible_rating_and_unicode_search: %.2f ms\n", best_ms(20, [&] { refresh_visible(app); }));
  app.search_text.clear();
  app.sort_by_rating = false;

  const double group_ms = best_ms(20, [&] {
    app.bursts_dirty = true;
    app.last_burst_grouping = Clock::now() - std::chrono::seconds(1);
    regroup_bursts(app);
  });
  std::printf("regroup_bursts_10000: %.2f ms\n", group_ms);
  std::printf("regroup_bursts_formed: %zu bursts\n", app.bursts.size());
  app.group_bursts = true;
  const double group_refresh_ms = best_ms(20, [&] {
    app.bursts_dirty = true;
    app.last_burst_grouping = Clock::now() - std::chrono::seconds(1);
    regroup_bursts(app);
  });
  std::printf("regroup_bursts_10000_with_grouping_on: %.2f ms\n", group_refresh_ms);

  {
    const double ms = best_ms(1, [&] {
      for (size_t i = 0; i < kPhotos; ++i) (void)read_exif_summary(app.files[i]);
    });
    std::printf("read_exif_summary_small_jpeg: %.0f files/s\n", kPhotos / (ms / 1000.0));
  }
  const std::filesystem::path samples = "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples";
  std::error_code ec;
  std::vector<std::string> cameras;
  for (const auto& e : std::filesystem::directory_iterator(samples, ec)) cameras.push_back(e.path().string());
  if (!cameras.empty()) {
    const size_t reads = 6000;
    const double ms = best_ms(1, [&] {
      for (size_t i = 0; i < reads; ++i) (void)read_exif_summary(cameras[i % cameras.size()]);
    });
    std::printf("read_exif_summary_camera_jpeg: %.0f files/s\n", reads / (ms / 1000.0));
  }
}

}  // namespace

int main() {
  run();
  std::fflush(stdout);
  std::_Exit(0);  // detached workers of the opened folders may still run
}
