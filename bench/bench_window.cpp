// The real window under Xvfb and software GL (window_run.sh drives it): 32
// cold 11-MB JPEGs opened from a window at rest, in turn with djpeg on the same
// files; a folder of 2,000 photos (or the count given) opened with a cold and then a warm thumbnail cache,
// a folder of 10,000 photos with their sidecars opened up to its first screen
// (three times, from a warm thumbnail cache),
// and 120 24-MP photos stepped through in the loupe. Beside it, the decode path
// alone (the eight workers and their channel, no window) on the same folder.
// Usage: bench_window [photos]   (default 2000, so a plain run stays under a
// minute; `bench_window 10000` for a large shoot)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sidecars/xmp_writer.h"
#include "support/decode_fixtures.h"
#include "imaging/decode_worker.h"
#include "imaging/work_queue.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void line(const std::string& name, double value, const char* unit) {
  std::printf("%s: %.2f %s\n", name.c_str(), value, unit);
}

// "(load average 12.3)", printed beside a figure taken on a shared machine.
std::string fmt_load(double load) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "(load average %.1f)", load);
  return buf;
}

double p95(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * 95 / 100)];
}

using JpegMaker = fx::Bytes (*)(int w, int h, uint32_t seed);

fx::Bytes noisy_jpeg(int w, int h, uint32_t seed) { return fx::jpeg_noisy(w, h, seed, 90); }
// Fine grain at quality 95: some 11 MB at 6000 × 4000, as a camera's best JPEGs.
fx::Bytes big_jpeg(int w, int h, uint32_t seed) { return fx::jpeg_grainy(w, h, seed, 95, 32); }

// `count` photos named IMG_00001.JPG…, hard links to `distinct` JPEGs of w × h
// made by `make` on eight threads (the caches key photos by path, not by content).
void make_folder(const std::string& dir, size_t count, int w, int h, size_t distinct,
                 JpegMaker make = noisy_jpeg) {
  fs::create_directories(dir + "/src");
  std::vector<std::thread> makers;
  for (size_t t = 0; t < std::min<size_t>(distinct, 8); ++t)
    makers.emplace_back([&, t] {
      for (size_t i = t; i < distinct; i += 8)
        fx::write_file(dir + "/src/" + std::to_string(i) + ".jpg", make(w, h, uint32_t(i + 7)));
    });
  for (auto& m : makers) m.join();
  char name[32];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "/IMG_%05zu.JPG", i + 1);
    fs::create_hard_link(dir + "/src/" + std::to_string(i % distinct) + ".jpg", dir + name);
  }
}

// Beside every photo an XMP sidecar, and a JSON sidecar rating every third one.
void add_sidecars(const std::string& dir, size_t count) {
  std::string json = "{\"entries\": {";
  char name[32];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "IMG_%05zu", i + 1);
    vt::ImageMeta meta;
    meta.stars = uint8_t(i % 6);
    vt::AdjustParams develop;
    develop.contrast = float(i % 5);
    const std::string xmp = vt::xmp_packet_text(dir + "/" + name + ".JPG", meta, develop, std::nullopt);
    fx::write_file(dir + "/" + name + ".xmp", fx::Bytes(xmp.begin(), xmp.end()));
    if (i % 3) continue;
    json += std::string(i ? ",\n" : "\n") + "\"" + name + ".JPG\": {\"stars\": " + std::to_string(i % 6) +
            ", \"color\": null, \"reject\": false, \"tagged\": false}";
  }
  json += "}}";
  fx::write_file(dir + "/.vantelle.json", fx::Bytes(json.begin(), json.end()));
}

std::vector<std::string> photos_of(const std::string& dir) {
  std::vector<std::string> paths;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) paths.push_back(e.path().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Every thumbnail through one queue and eight workers, results dropped as they
// arrive; seconds.
double decode_path_alone(const std::vector<std::string>& paths) {
  auto q = std::make_shared<vt::WorkQueue>();
  auto [tx, rx] = vt::channel<vt::DecodeResult>();
  vt::start_decode_workers(q, tx);
  std::vector<std::pair<size_t, std::string>> items;
  for (size_t i = 0; i < paths.size(); ++i) items.emplace_back(i, paths[i]);
  const auto t0 = Clock::now();
  q->refill(std::move(items));
  for (size_t got = 0; got < paths.size();)
    if (rx.recv()) ++got;
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  q->shutdown();
  return s;
}

struct FrameRun {
  double load_s = 0;
  std::vector<double> wall, cpu;  // the frames while thumbnails stream in
};

// Frames from the first one that shows the whole folder to the first one with
// no thumbnail missing.
FrameRun read_frames(const std::string& path, size_t count) {
  FrameRun r;
  std::ifstream in(path);
  double t, wall, cpu, t_open = -1;
  size_t visible, missing, previews, textures;
  while (in >> t >> wall >> cpu >> visible >> missing >> previews >> textures) {
    if (visible != count) continue;
    if (t_open < 0) t_open = t;
    r.wall.push_back(wall);
    r.cpu.push_back(cpu);
    if (missing == 0) {
      r.load_s = (t + wall - t_open) / 1000.0;
      break;
    }
  }
  return r;
}

// The frames from the click to the first one that `done` accepts: `before`
// frames were logged before the click.
struct OpenRun {
  double done_ms = -1, max_cpu_ms = 0, max_wall_ms = 0;
  size_t frames = 0, thumbnail_frames = 0;  // drawn; with more thumbnail textures than the one before
};

struct FrameLine {
  double t, wall, cpu;
  size_t visible, missing, previews, textures;
};

template <class Done>
OpenRun read_open(const std::string& path, size_t before, Done done) {
  OpenRun r;
  std::ifstream in(path);
  FrameLine f;
  double t_click = -1;
  size_t n = 0, textures = 0;
  while (in >> f.t >> f.wall >> f.cpu >> f.visible >> f.missing >> f.previews >> f.textures) {
    if (n++ < before) {
      textures = f.textures;
      continue;
    }
    if (t_click < 0) t_click = f.t;
    ++r.frames;
    r.thumbnail_frames += f.textures > textures;
    textures = f.textures;
    r.max_cpu_ms = std::max(r.max_cpu_ms, f.cpu);
    r.max_wall_ms = std::max(r.max_wall_ms, f.wall);
    if (done(f)) {
      r.done_ms = f.t + f.wall - t_click;
      break;
    }
  }
  return r;
}

size_t frames_before_click(const std::string& out, const std::string& run) {
  size_t before = 0;
  std::ifstream(out + "/click_" + run) >> before;
  return before;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const size_t photos = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
  constexpr size_t kLoupePhotos = 120, kOpenPhotos = 10000, kBigPhotos = 32;
  fx::TempDir tmp;
  const std::string load_dir = tmp.file("load"), loupe_dir = tmp.file("loupe"), open_dir = tmp.file("open"),
                    big_dir = tmp.file("big"), out = tmp.file("out");
  fs::create_directories(out);
  const auto t0 = Clock::now();
  make_folder(load_dir, photos, 1536, 1024, 8);
  make_folder(loupe_dir, kLoupePhotos, 6000, 4000, 8);
  make_folder(open_dir, kOpenPhotos, 1536, 1024, 8);
  add_sidecars(open_dir, kOpenPhotos);
  make_folder(big_dir, kBigPhotos, 6000, 4000, kBigPhotos, big_jpeg);  // every one its own file: cold pages each
  line("data_made", std::chrono::duration<double>(Clock::now() - t0).count(), "s");

  const std::vector<std::string> paths = photos_of(load_dir);
  ::setenv("XDG_DATA_HOME", tmp.file("alone").c_str(), 1);
  const double alone_cold = decode_path_alone(paths);
  const double alone_warm = decode_path_alone(paths);
  line("decode_alone_cold", alone_cold, "s");
  line("decode_alone_warm", alone_warm, "s");

  const fs::path self = fs::read_symlink("/proc/self/exe");
  const std::string bin = (self.parent_path() / "vantelle").string();
  const std::string script = (fs::path(__FILE__).parent_path() / "window_run.sh").string();
  const std::string cmd = "bash '" + script + "' '" + bin + "' '" + out + "' '" + load_dir + "' " +
                          std::to_string(photos) + " '" + loupe_dir + "' " + std::to_string(kLoupePhotos) + " '" +
                          open_dir + "' '" + big_dir + "' " + std::to_string(kBigPhotos);
  std::map<std::string, double> figures;  // "<run> <key>" -> value
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) {
      std::istringstream ls(buf);
      std::string run, key;
      double v;
      if (ls >> run >> key >> v) figures[run + " " + key] = v;
    }
    if (::pclose(p) != 0) std::fprintf(stderr, "window_run.sh failed\n");
  }

  {
    // Cold pages and a cold thumbnail cache, from the click to the last
    // thumbnail, against djpeg at 1/8 in eight processes; best of two each,
    // run in turn.
    double mb = 0;
    for (const std::string& p : photos_of(big_dir)) mb += double(fs::file_size(p)) / 1e6;
    line("big_jpeg_size", mb / double(kBigPhotos), "MB");
    OpenRun best;
    double djpeg_ms = -1, best_load = 0, djpeg_load = 0;
    size_t most_frames = 0, most_thumbnail_frames = 0;
    for (const std::string round : {"1", "2"}) {
      const std::string run = "big_" + round, dj_run = "djpeg_" + round;
      const OpenRun o = read_open(out + "/frames_" + run + ".log", frames_before_click(out, run),
                                  [](const FrameLine& f) { return f.visible == kBigPhotos && f.missing == 0; });
      const double dj = figures[dj_run + " djpeg_ms"];
      line("window_big_jpegs_run" + round, o.done_ms, ("ms " + fmt_load(figures[run + " load_avg"])).c_str());
      line("djpeg_x8_big_jpegs_run" + round, dj, ("ms " + fmt_load(figures[dj_run + " load_avg"])).c_str());
      if (o.done_ms >= 0 && (best.done_ms < 0 || o.done_ms < best.done_ms)) {
        best = o;
        best_load = figures[run + " load_avg"];
      }
      if (dj > 0 && (djpeg_ms < 0 || dj < djpeg_ms)) {
        djpeg_ms = dj;
        djpeg_load = figures[dj_run + " load_avg"];
      }
      most_frames = std::max(most_frames, o.frames);
      most_thumbnail_frames = std::max(most_thumbnail_frames, o.thumbnail_frames);
    }
    line("window_big_jpegs_cold_best", best.done_ms, ("ms " + fmt_load(best_load)).c_str());
    line("djpeg_x8_big_jpegs_cold_best", djpeg_ms, ("ms " + fmt_load(djpeg_load)).c_str());
    char loads[96];
    std::snprintf(loads, sizeof loads, "x (load average %.1f ours, %.1f djpeg)", best_load, djpeg_load);
    line("window_big_jpegs_speed_vs_djpeg_x8", djpeg_ms / best.done_ms, loads);
    // From the click to the last thumbnail, the click's own frames included.
    line("window_big_jpegs_frames_max", double(most_frames), "frames");
    line("window_big_jpegs_frames_with_new_thumbnails_max", double(most_thumbnail_frames), "frames");
  }
  // The intake takes at most 32 thumbnails a frame, and frames come at most 60
  // times a second: no window can take a folder in faster than this.
  line("intake_floor", std::ceil(double(photos) / 32.0) / 60.0, "s");
  for (const char* run : {"cold", "warm"}) {
    const FrameRun f = read_frames(out + "/frames_" + run + ".log", photos);
    const double alone = std::string(run) == "cold" ? alone_cold : alone_warm;
    const std::string n = std::string("window_") + run;
    line(n + "_load", f.load_s, "s");
    line(n + "_load_vs_decode_alone", f.load_s / alone, "x");
    line(n + "_frame_p95", p95(f.wall), "ms");
    line(n + "_gui_cpu_p95", p95(f.cpu), "ms");
    line(n + "_frames", double(f.wall.size()), "frames");
    line(n + "_peak_rss", figures[std::string(run) + " hwm_kb"] / 1024.0, "MB");
  }
  {
    // The median first screen of the three warm opens; the worst frames of all three.
    std::vector<double> first_screens;
    OpenRun worst;
    for (int i = 1; i <= 3; ++i) {
      const std::string run = "open_warm_" + std::to_string(i);
      const OpenRun o = read_open(out + "/frames_" + run + ".log", frames_before_click(out, run),
                                  [](const FrameLine& f) { return f.textures >= 12; });
      first_screens.push_back(o.done_ms);
      worst.max_cpu_ms = std::max(worst.max_cpu_ms, o.max_cpu_ms);
      worst.max_wall_ms = std::max(worst.max_wall_ms, o.max_wall_ms);
    }
    std::sort(first_screens.begin(), first_screens.end());
    line("window_open_10k_first_screen_median", first_screens[1], "ms");
    line("window_open_10k_first_screen_max", first_screens[2], "ms");
    line("window_open_10k_gui_frame_max_cpu", worst.max_cpu_ms, "ms");
    line("window_open_10k_frame_max_wall", worst.max_wall_ms, "ms");
  }
  for (size_t i = 20; i <= kLoupePhotos; i += 20)
    line("loupe_rss_after_" + std::to_string(i), figures["loupe rss_at_" + std::to_string(i) + "_kb"] / 1024.0,
         "MB");
  line("loupe_peak_rss", figures["loupe hwm_kb"] / 1024.0, "MB");
}
