// Thumbnail throughput: cold (pages and thumbnail cache) and warm, synthetic
// RAW files, queue picks, side by side with djpeg and vipsthumbnail on the
// same files. Every ratio is our speed over the tool's (above 1: ours is
// faster), printed with the load average when it was measured.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

// The test fixtures' JPEG and RAW-file builders serve the benchmark too.
#include "support/decode_fixtures.h"
#include "imaging/decode_worker.h"
#include "imaging/decoder.h"
#include "imaging/work_queue.h"
#include "support/process_io.h"
#include "support/queue_picks.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double cpu_seconds(const rusage& u) {
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor time of this process so far (every thread), seconds: a measure
// that a busy machine disturbs far less than the time on the clock.
double own_cpu_seconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return cpu_seconds(u);
}

// Processor time of the last run_workers or run_tool call, seconds.
double last_cpu = 0;

// Thumbnails of every path through one queue and eight workers, `rounds`
// times over (each round a fresh refill); seconds.
double run_workers(const std::vector<std::string>& paths, size_t* failures, int rounds = 1) {
  auto q = std::make_shared<vt::WorkQueue>();
  auto [tx, rx] = vt::channel<vt::DecodeResult>();
  vt::start_decode_workers(q, tx);
  std::vector<std::pair<size_t, std::string>> items;
  for (size_t i = 0; i < paths.size(); ++i) items.push_back({i, paths[i]});
  *failures = 0;
  const double c0 = own_cpu_seconds();
  const auto t0 = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    q->refill(items);
    for (size_t got = 0; got < paths.size();) {
      if (auto m = rx.recv()) {
        ++got;
        if (!m->ok()) ++*failures;
      }
    }
  }
  const double s = seconds_since(t0);
  last_cpu = own_cpu_seconds() - c0;
  q->shutdown();
  return s;
}

// Runs one command per file, eight at a time; seconds.
double run_tool(const std::vector<std::vector<std::string>>& commands) {
  last_cpu = 0;
  const auto t0 = Clock::now();
  size_t next = 0, running = 0;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  while (next < commands.size() || running > 0) {
    while (running < 8 && next < commands.size()) {
      std::vector<char*> argv;
      for (const auto& a : commands[next]) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      pid_t pid;
      if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) ++running;
      ++next;
    }
    int status;
    rusage u{};
    if (running > 0 && ::wait4(-1, &status, 0, &u) > 0) {
      --running;
      last_cpu += cpu_seconds(u);
    }
  }
  posix_spawn_file_actions_destroy(&fa);
  return seconds_since(t0);
}

void line(const char* name, double value, const char* unit) { std::printf("%s: %.2f %s\n", name, value, unit); }

void line(const std::string& prefix, const char* name, double value, const char* unit) {
  line((prefix + "_" + name).c_str(), value, unit);
}

// The machine's load over the last minute: every figure here is taken on a
// shared machine.
double load_average() {
  std::ifstream f("/proc/loadavg");
  double v = 0;
  f >> v;
  return v;
}

void ratio_line(const std::string& name, double ours_speed_over_tools) {
  line(name.c_str(), ours_speed_over_tools, "x");
  line((name + "_load").c_str(), load_average(), "loadavg");
}

// A camera-like preview: a plasma scene with grain, quality 85.
fx::Bytes plasma_jpeg(int w, int h, uint32_t seed) {
  return fx::jpeg_with_grain(fx::plasma_scene(w, h, seed), w, h, seed, 85, 16);
}

// 16 camera-sized JPEGs (6000 x 4000) of a plasma scene with grain, in
// `sub`, made in parallel.
std::vector<std::string> make_jpegs(const fx::TempDir& tmp, const std::string& sub, int quality, int grain) {
  constexpr size_t kJpegs = 16;
  const std::vector<uint8_t> scene = fx::plasma_scene(6000, 4000, uint32_t(quality));
  fs::create_directories(tmp.file(sub));
  std::vector<std::string> jpegs(kJpegs);
  std::vector<std::thread> makers;
  for (size_t t = 0; t < 8; ++t) {
    makers.emplace_back([&, t] {
      for (size_t i = t; i < kJpegs; i += 8) {
        jpegs[i] = tmp.file(sub + "/IMG_" + std::to_string(1000 + i) + ".JPG");
        fx::write_file(jpegs[i], fx::jpeg_with_grain(scene, 6000, 4000, uint32_t(i), quality, grain));
      }
    });
  }
  for (auto& m : makers) m.join();
  return jpegs;
}

// Drops the files from the page cache (written back first), so the next read
// comes from the disk: dropping the whole machine's cache is not allowed here.
void drop_from_page_cache(const std::vector<std::string>& paths) {
  for (const auto& p : paths) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// Cold thumbnails of the files (their pages dropped, the thumbnail cache
// empty) against djpeg at 1/8, one file per process as it takes them, and
// vipsthumbnail batched, the files shared out among its processes; eight
// processes each, the pages dropped before every run.
void cold_jpeg_contest(const std::string& name, const std::vector<std::string>& jpegs, const fx::TempDir& tmp,
                       const std::string& data) {
  double mb = 0;
  for (const auto& p : jpegs) mb += double(fs::file_size(p)) / 1e6;
  line(name, "fixture_size", mb / double(jpegs.size()), "MB");
  fs::create_directories(tmp.file("vips"));
  std::vector<std::vector<std::string>> djpeg, vips(8);
  for (const auto& p : jpegs) djpeg.push_back({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", p});
  for (size_t b = 0; b < vips.size(); ++b) {
    vips[b] = {"vipsthumbnail", "--size", "384", "-o", tmp.file("vips/%s.jpg")};
    for (size_t i = b; i < jpegs.size(); i += vips.size()) vips[b].push_back(jpegs[i]);
  }
  // Alternated rounds, best of two each, so that a burst of load elsewhere on
  // the machine does not favour one contender.
  size_t failures = 0;
  double cold = 1e9, dj = 1e9, vp = 1e9, cold_cpu = 1e9, dj_cpu = 1e9;
  for (int round = 0; round < 2; ++round) {
    fs::remove_all(data);
    drop_from_page_cache(jpegs);
    cold = std::min(cold, run_workers(jpegs, &failures));
    cold_cpu = std::min(cold_cpu, last_cpu);
    if (failures) line(name, "cold_failures", double(failures), "files");
    drop_from_page_cache(jpegs);
    dj = std::min(dj, run_tool(djpeg));
    dj_cpu = std::min(dj_cpu, last_cpu);
    drop_from_page_cache(jpegs);
    vp = std::min(vp, run_tool(vips));
  }
  const double n = double(jpegs.size());
  line(name, "cold", n / cold, "thumbnails/s");
  line(name, "djpeg_scale_1_8_x8_cold", n / dj, "files/s");
  ratio_line(name + "_ratio_vs_djpeg", dj / cold);
  line(name, "cpu_per_thumbnail", 1e3 * cold_cpu / n, "ms");
  line(name, "djpeg_cpu_per_file", 1e3 * dj_cpu / n, "ms");
  ratio_line(name + "_cpu_ratio_vs_djpeg", dj_cpu / cold_cpu);
  line(name, "vipsthumbnail_384_batched_x8_cold", n / vp, "files/s");
  ratio_line(name + "_ratio_vs_vipsthumbnail", vp / cold);
}

// 32 TIFF-structured RAW files of 25 MB as cameras lay them out: IFD0 with
// its size and orientation pointing at a 3000 x 2000 preview (one strip), IFD1
// at a 1620 x 1080 one past the first MiB, raw data after them.
std::vector<std::string> make_tiff_raws(const fx::TempDir& tmp, size_t* large_size, size_t* mid_size) {
  constexpr size_t kRaws = 32;
  const fx::Bytes large = plasma_jpeg(3000, 2000, 98);
  const fx::Bytes mid = plasma_jpeg(1620, 1080, 99);
  *large_size = large.size();
  *mid_size = mid.size();
  const uint32_t large_at = 64 << 10, mid_at = 2 << 20;
  const fx::Bytes tiff = fx::tiff({false,
                                   {fx::short_entry(0x0100, 3000), fx::short_entry(0x0101, 2000),
                                    fx::short_entry(0x0103, 6), fx::short_entry(0x0112, 1),
                                    fx::long_entry(0x0111, large_at), fx::long_entry(0x0117, uint32_t(large.size()))},
                                   std::vector<fx::Entry>{fx::short_entry(0x0103, 6), fx::long_entry(0x0201, mid_at),
                                                          fx::long_entry(0x0202, uint32_t(mid.size()))}});
  fx::Bytes head(size_t(4) << 20);  // the rest is a hole: cheap to write and read
  std::mt19937 rng(11);
  for (size_t i = 3 << 20; i < head.size(); ++i) head[i] = uint8_t(rng());
  std::copy(tiff.begin(), tiff.end(), head.begin());
  std::copy(large.begin(), large.end(), head.begin() + large_at);
  std::copy(mid.begin(), mid.end(), head.begin() + mid_at);
  fs::create_directories(tmp.file("tiffraw"));
  std::vector<std::string> raws;
  for (size_t i = 0; i < kRaws; ++i) {
    const std::string p = tmp.file("tiffraw/DSC_" + std::to_string(i) + ".NEF");
    head[(3 << 20) + 8] = uint8_t(i);  // distinct files
    fx::write_file(p, head);
    fs::resize_file(p, 25u << 20);
    raws.push_back(p);
  }
  return raws;
}

// Cold thumbnails of the TIFF-structured files, disk cold too, against
// batched `exiv2 -ep` (eight processes, four files each) on the same files.
void tiff_raw_contest(const fx::TempDir& tmp, const std::string& data) {
  size_t large = 0, mid = 0;
  const std::vector<std::string> raws = make_tiff_raws(tmp, &large, &mid);
  line("raw_25mb_large_preview_size", double(large) / 1024, "KiB");
  line("raw_25mb_thumbnail_preview_size", double(mid) / 1024, "KiB");
  fs::create_directories(tmp.file("exiv2"));
  std::vector<std::vector<std::string>> exiv2;
  for (size_t b = 0; b < 8; ++b) {
    std::vector<std::string> c{"exiv2", "-f", "-l", tmp.file("exiv2"), "-ep"};
    for (size_t i = b; i < raws.size(); i += 8) c.push_back(raws[i]);
    exiv2.push_back(c);
  }
  size_t failures = 0;
  double ours = 1e9, tool = 1e9, per_file = 0, disk_per_file = 0;
  for (int round = 0; round < 2; ++round) {
    fs::remove_all(data);
    drop_from_page_cache(raws);
    const uint64_t before = vt::test::bytes_asked_so_far(), disk_before = vt::test::process_io("read_bytes:");
    ours = std::min(ours, run_workers(raws, &failures));
    per_file = double(vt::test::bytes_asked_so_far() - before) / double(raws.size());
    disk_per_file = double(vt::test::process_io("read_bytes:") - disk_before) / double(raws.size());
    if (failures) line("raw_25mb_failures", double(failures), "files");
    drop_from_page_cache(raws);
    tool = std::min(tool, run_tool(exiv2));
  }
  const double n = double(raws.size());
  line("raw_25mb_cold_disk", n / ours, "thumbnails/s");
  line("raw_25mb_bytes_asked_per_file", per_file / 1024, "KiB");
  line("raw_25mb_bytes_asked_over_preview", (per_file - double(mid)) / 1024, "KiB");
  line("raw_25mb_disk_bytes_per_file", disk_per_file / 1024, "KiB");
  line("raw_25mb_exiv2_ep_x8_cold_disk", n / tool, "files/s");
  ratio_line("raw_25mb_ratio_vs_exiv2", tool / ours);
  // Full mode (loupe, export) takes the large preview, disk cold.
  drop_from_page_cache(raws);
  const uint64_t before = vt::test::bytes_asked_so_far(), disk_before = vt::test::process_io("read_bytes:");
  const auto t0 = Clock::now();
  for (const auto& p : raws) failures += vt::load_image(p, true) ? 0 : 1;
  line("raw_25mb_full_mode_one_thread_cold_disk", n / seconds_since(t0), "images/s");
  line("raw_25mb_full_mode_bytes_asked_over_preview",
       (double(vt::test::bytes_asked_so_far() - before) / n - double(large)) / 1024, "KiB");
  line("raw_25mb_full_mode_disk_bytes_over_preview",
       (double(vt::test::process_io("read_bytes:") - disk_before) / n - double(large)) / 1024, "KiB");
  if (failures) line("raw_25mb_full_mode_failures", double(failures), "files");
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  fx::TempDir tmp;
  const std::string data = tmp.file("data");
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  fs::create_directories(tmp.file("raw"));

  // 16 camera-sized JPEGs (6000 x 4000, plasma and grain, ~6 MB), and 16 of
  // ~10 MB (finer grain), the size past the first 8 MiB read buffer.
  const std::vector<std::string> jpegs = make_jpegs(tmp, "jpg", 94, 16);
  const std::vector<std::string> big = make_jpegs(tmp, "big", 95, 28);
  cold_jpeg_contest("jpeg_24mp", jpegs, tmp, data);
  cold_jpeg_contest("jpeg_24mp_10mb", big, tmp, data);
  size_t failures = 0;

  // Warm cache: the same photos again, several rounds.
  constexpr int kWarmRounds = 10;
  const double w = run_workers(jpegs, &failures, kWarmRounds);
  line("warm_cache", double(jpegs.size() * kWarmRounds) / w, "thumbnails/s");

  // Synthetic 30 MB RAW files: a 1620 x 1080 preview near the start, a large
  // one after it, raw-like noise for the first 8 MiB and a sparse rest.
  constexpr size_t kRaws = 32;
  const fx::Bytes mid = plasma_jpeg(1620, 1080, 99);
  const fx::Bytes large = plasma_jpeg(3000, 2000, 98);
  std::vector<std::string> raws;
  {
    std::mt19937 rng(5);
    fx::Bytes head(size_t(8) << 20);
    for (auto& b : head) b = uint8_t(rng());
    const fx::Bytes tiff = fx::tiff({false, {fx::short_entry(0x0112, 1)}, std::nullopt});
    std::copy(tiff.begin(), tiff.end(), head.begin());
    std::copy(mid.begin(), mid.end(), head.begin() + 65536);
    std::copy(large.begin(), large.end(), head.begin() + 65536 + std::ptrdiff_t(mid.size()) + 4096);
    for (size_t i = 0; i < kRaws; ++i) {
      const std::string p = tmp.file("raw/DSC_" + std::to_string(i) + ".ARW");
      head[40] = uint8_t(i);  // distinct files
      fx::write_file(p, head);
      fs::resize_file(p, 30u << 20);
      raws.push_back(p);
    }
  }
  drop_from_page_cache(raws);
  const uint64_t before = vt::test::bytes_asked_so_far(), disk_before = vt::test::process_io("read_bytes:");
  const double rs = run_workers(raws, &failures);
  const auto per_file = [&](uint64_t since, const char* field) {
    return double(vt::test::process_io(field) - since) / kRaws / double(1 << 20);
  };
  line("raw_30mb_cold", double(kRaws) / rs, "thumbnails/s");
  line("raw_30mb_disk_bytes_per_file", per_file(disk_before, "read_bytes:"), "MiB");
  line("raw_30mb_bytes_asked_per_file", per_file(before, "rchar:"), "MiB");
  if (failures) line("raw_failures", double(failures), "files");

  tiff_raw_contest(tmp, data);

  // Queue picks from 50,000 pending photos around a mid-list window.
  {
    vt::WorkQueue q;
    std::vector<std::pair<size_t, std::string>> items;
    for (size_t i = 0; i < 50000; ++i) items.push_back({i, "/photos/DSC_" + std::to_string(i) + ".NEF"});
    q.refill(items);
    q.set_window(25000, 25040);
    const auto t0 = Clock::now();
    size_t n = 0;
    while (vt::test::try_take_next(q)) ++n;
    line("queue_pick_from_50000", seconds_since(t0) * 1e9 / double(n), "ns/pick");
  }
  return 0;
}
