// File-engine costs measured side by side with `cp` in one run: copy and ingest
// throughput on 100 files of 25 MB, per-file overhead on 5,000 files of
// 100 KB, main + backup ingest against two `cp` runs, what flushing costs
// (measured apart: it is bound by the disk, which `cp` never waits for), a
// flushed main + backup ingest against two `cp` runs followed by `sync`, a
// 24-MP export to 2048 px, the rename plan for 2,000 photos, and the records
// a move of 10,000 rated photos writes into a folder of 10,000 records.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "sidecars/sidecar_json.h"
#include "imaging/decoder.h"
#include "imaging/jpeg_codec.h"
#include "imaging/resample.h"
#include "platform/file_ops.h"
#include "transfer/export_jpeg.h"
#include "transfer/ingest_worker.h"
#include "transfer/rename_plan.h"
#include "transfer/transfer_worker.h"

// Passed to every posix_spawnp call so the children run with this process's environment.
extern char** environ;

namespace {

using namespace vt;
namespace fs = std::filesystem;
using Ms = std::chrono::duration<double, std::milli>;

// Wall-clock milliseconds of one call of f, read from steady_clock so clock adjustments during a
// run do not skew it.
template <class F>
double time_ms(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return Ms(std::chrono::steady_clock::now() - t0).count();
}

// The system's operations without the flushes, to tell what they cost.
class NoFlushOps : public FileOps {
 public:
  // Each method but the two flushes forwards unchanged to the system's operations, so a run
  // through this class differs from one through system_file_ops() only in the flushing.
  bool exists(const FilePath& p) const override { return sys().exists(p); }
  OsStatus make_dirs(const std::string& p) override { return sys().make_dirs(p); }
  OsStatus open_folder(const std::string& p, int& fd) override { return sys().open_folder(p, fd); }
  OsStatus open_read(const std::string& p, int& fd, uint64_t& s) override { return sys().open_read(p, fd, s); }
  OsStatus create_new(const FilePath& p, int& fd) override { return sys().create_new(p, fd); }
  OsStatus copy_data(int a, int b, uint64_t n, uint64_t& c) override { return sys().copy_data(a, b, n, c); }
  OsStatus write_data(int fd, const void* d, size_t n) override { return sys().write_data(fd, d, n); }
  // Skips the data flush and hands back an empty status without touching the file, so written data
  // stays dirty in the page cache.
  OsStatus sync_data(int) override { return std::nullopt; }
  OsStatus close_file(int fd) override { return sys().close_file(fd); }
  // The folder flush is skipped in the same way.
  OsStatus sync_folder(const Folder&) override { return std::nullopt; }
  OsStatus rename_new(const FilePath& a, const FilePath& b) override { return sys().rename_new(a, b); }
  OsStatus link_new(const FilePath& a, const FilePath& b) override { return sys().link_new(a, b); }
  OsStatus rename_over(const FilePath& a, const FilePath& b) override { return sys().rename_over(a, b); }
  OsStatus remove_file(const FilePath& p) override { return sys().remove_file(p); }
  OsStatus remove_unheld(const FilePath& p) override { return sys().remove_unheld(p); }

 private:
  // Looked up on every call rather than held, so the class keeps no state of its own.
  static FileOps& sys() { return system_file_ops(); }
};

// The sources as a photographer's card gives them: on the disk, not in the
// page cache. Called before each timed run, as the previous one read them in.
void make_cold(const std::vector<std::string>& files) {
  // fdatasync comes first because POSIX_FADV_DONTNEED drops only clean pages; freshly written
  // sources would otherwise stay cached.
  for (const std::string& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened is passed over without a report.
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// "(load average {1-minute figure})", printed beside every ratio.
std::string load_note() {
  // The first field of /proc/loadavg is the 1-minute load; if nothing can be read, "?" is printed
  // instead.
  std::ifstream in("/proc/loadavg");
  std::string one;
  in >> one;
  return "(load average " + (one.empty() ? std::string("?") : one) + ")";
}

// Every ratio reads "ours' speed ÷ the tool's": above 1, ours is faster.
void print_ratio(const char* name, double tool_ms, double ours_ms) {
  // Example: cp 3000 ms against ours 1500 ms prints "2.00 x"; a zero ours_ms gives an infinite
  // ratio.
  std::printf("%s: %.2f x %s\n", name, tool_ms / ours_ms, load_note().c_str());
}

std::vector<std::string> make_files(const std::string& dir, int n, size_t bytes) {
  fs::create_directories(dir);
  std::vector<std::string> paths;
  // A fixed seed makes the contents the same on every run.
  std::mt19937_64 rng(42);
  // Rounds up to whole 64-bit words: 102,400 bytes gives 12,800 words. Only `bytes` bytes are
  // written, so any rounded-up tail is never stored.
  std::vector<uint64_t> block((bytes + 7) / 8);
  for (uint64_t& w : block) w = rng();
  for (int i = 0; i < n; ++i) {
    block[0] = uint64_t(i);  // no two files alike
    char name[32];
    // %04d yields IMG_0000 to IMG_4999 for the 5,000 small files; an index above 9999 would simply
    // widen the name.
    std::snprintf(name, sizeof name, "IMG_%04d.CR2", i);
    paths.push_back(dir + "/" + name);
    std::ofstream(paths.back(), std::ios::binary).write(reinterpret_cast<const char*>(block.data()), std::streamsize(bytes));
  }
  // The files end on the disk and out of the cache before any timing starts.
  make_cold(paths);
  return paths;
}

// `cp -r` of the sources' folder to `dest`, cold sources.
double cp_ms(const std::vector<std::string>& files, const std::string& dest) {
  // Done before the clock starts, so the flush and cache drop are not counted against cp.
  make_cold(files);
  // Copies the folder holding the first file, so all files must share one folder; dest is cleared
  // between runs, so cp creates it as the copy instead of nesting the folder inside.
  std::vector<std::string> args{"cp", "-r", "--", fs::path(files.front()).parent_path().string(), dest};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The time covers spawning cp and waiting for it to exit.
  return time_ms([&] {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0) return;
    int status = 0;
    waitpid(pid, &status, 0);
  });
}

// `sync` writes back all dirty data on the system and returns once it has; it is called untimed to
// start a timed block with nothing dirty.
void run_sync() {
  char arg0[] = "sync";
  char* argv[] = {arg0, nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sync", nullptr, nullptr, argv, environ) != 0) return;
  int status = 0;
  waitpid(pid, &status, 0);
}

double copy_job_ms(const std::vector<std::string>& files, const std::string& dest) {
  fs::create_directories(dest);
  make_cold(files);
  std::vector<PhotoEntry> items;
  // Each entry carries empty metadata, so only file data is moved.
  for (const std::string& f : files) items.push_back(PhotoEntry{f, {}});
  auto [tx, rx] = channel<JobProgress>();
  TransferJob job{tx, std::move(items), dest, std::make_shared<std::atomic<bool>>(false), 0, 85, false,
                  TransferMode::Copy};
  // Only the worker call is timed; building the job and emptying the cache are not.
  return time_ms([&] { transfer_worker(system_file_ops(), std::move(job)); });
}

// The caller chooses ops: NoFlushOps gives the cost without flushing, system_file_ops() the
// flushed cost.
double ingest_ms(FileOps& ops, const std::vector<std::string>& files, const std::string& dest,
                 std::optional<std::string> backup) {
  auto [tx, rx] = channel<JobProgress>();
  // A backup of std::nullopt means an ingest to the main destination only.
  IngestJob job{tx, files, dest, "", "{filename}", std::move(backup), 1, std::make_shared<std::atomic<bool>>(false)};
  make_cold(files);
  return time_ms([&] { ingest_worker(ops, std::move(job)); });
}

void clear(const std::string& dir) { fs::remove_all(dir); }

void throughput(const std::string& root) {
  // A hundred, so that the main and backup copies below stay within what the
  // page cache holds dirty and neither side waits for the disk more than the
  // other, and the whole run within a minute.
  const int n = 100;
  // 25 MiB, 26,214,400 bytes; with mb counted in decimal megabytes, 100 files make 2,621.44 MB.
  const size_t size = 25u << 20;
  const std::vector<std::string> files = make_files(root + "/src_big", n, size);
  const double mb = double(n) * double(size) / 1e6;
  NoFlushOps no_flush;
  // Each destination is cleared right after its run, so the next run writes into a fresh folder
  // and disk use stays near one copy.
  const double cp = cp_ms(files, root + "/cp");
  clear(root + "/cp");
  const double ours = copy_job_ms(files, root + "/ours");
  clear(root + "/ours");
  // MB/s is mb over milliseconds times 1e3: 2,621.44 MB in 2,000 ms prints 1311 MB/s.
  std::printf("copy_100x25MB_cp: %.0f MB/s\n", mb / cp * 1e3);
  std::printf("copy_100x25MB_copy_job: %.0f MB/s\n", mb / ours * 1e3);
  print_ratio("copy_100x25MB_speed_vs_cp_r", cp, ours);

  const double ingest_nf = ingest_ms(no_flush, files, root + "/ingest", std::nullopt);
  clear(root + "/ingest");
  const double ingest = ingest_ms(system_file_ops(), files, root + "/ingest", std::nullopt);
  clear(root + "/ingest");
  std::printf("ingest_100x25MB_without_flush: %.0f MB/s\n", mb / ingest_nf * 1e3);
  print_ratio("ingest_100x25MB_speed_vs_cp_r_without_flush", cp, ingest_nf);
  std::printf("ingest_100x25MB_flushed: %.0f MB/s\n", mb / ingest * 1e3);
  // Example: flushed 3,000 ms against 2,000 ms without flushing over 100 files gives 10.00
  // ms/file.
  std::printf("ingest_100x25MB_flush_cost: %.2f ms/file\n", (ingest - ingest_nf) / n);

  // Two separate cp runs, each starting from cold sources, are summed to match one ingest that
  // writes both main and backup.
  const double cp2 = cp_ms(files, root + "/cp_a") + cp_ms(files, root + "/cp_b");
  clear(root + "/cp_a");
  clear(root + "/cp_b");
  const double backup_nf = ingest_ms(no_flush, files, root + "/main", root + "/backup");
  clear(root + "/main");
  clear(root + "/backup");
  std::printf("ingest_main_backup_100x25MB_two_cp_runs: %.0f ms\n", cp2);
  std::printf("ingest_main_backup_100x25MB_without_flush: %.0f ms\n", backup_nf);
  print_ratio("ingest_main_backup_100x25MB_speed_vs_two_cp_r_without_flush", cp2, backup_nf);

  // Flushed against the same two runs followed by `sync`: both wait for the
  // disk, each starting with nothing dirty.
  run_sync();
  // The outer timer also covers the make_cold work inside each cp_ms and the final sync, so this
  // span waits for the disk like the flushed ingest.
  const double cp2_sync = time_ms([&] {
    cp_ms(files, root + "/cp_a");
    cp_ms(files, root + "/cp_b");
    run_sync();
  });
  clear(root + "/cp_a");
  clear(root + "/cp_b");
  // The removals above can leave dirty metadata, so this sync keeps it out of the flushed ingest's
  // time.
  run_sync();
  const double backup = ingest_ms(system_file_ops(), files, root + "/main", root + "/backup");
  clear(root + "/main");
  clear(root + "/backup");
  std::printf("ingest_main_backup_100x25MB_two_cp_runs_and_sync: %.0f ms\n", cp2_sync);
  std::printf("ingest_main_backup_100x25MB_flushed: %.0f ms\n", backup);
  print_ratio("ingest_main_backup_100x25MB_flushed_speed_vs_two_cp_r_and_sync", cp2_sync, backup);
  // Sources are removed only here, since every run above reads them.
  clear(root + "/src_big");
}

void small_files(const std::string& root) {
  const int n = 5000;
  // 100 KiB, 102,400 bytes per file, 5,000 files.
  const std::vector<std::string> files = make_files(root + "/src_small", n, 100 * 1024);
  NoFlushOps no_flush;
  // Both sides start at 1e300 and keep the faster of two rounds, so a single noisy round does not
  // decide the figure.
  double cp = 1e300, ours = 1e300;
  for (int round = 0; round < 2; ++round) {
    cp = std::min(cp, cp_ms(files, root + "/cp"));
    clear(root + "/cp");
    ours = std::min(ours, copy_job_ms(files, root + "/ours"));
    clear(root + "/ours");
  }
  const double ingest_nf = ingest_ms(no_flush, files, root + "/ingest", std::nullopt);
  clear(root + "/ingest");
  // Flushing is bound by the disk: a sample of the files tells its cost.
  const std::vector<std::string> sample(files.begin(), files.begin() + 300);
  const double sample_nf = ingest_ms(no_flush, sample, root + "/ingest", std::nullopt);
  clear(root + "/ingest");
  const double sample_flushed = ingest_ms(system_file_ops(), sample, root + "/ingest", std::nullopt);
  clear(root + "/ingest");
  std::printf("copy_5000x100KB_cp: %.3f ms/file\n", cp / n);
  std::printf("copy_5000x100KB_copy_job: %.3f ms/file\n", ours / n);
  // Example: ours 6,000 ms against cp 4,000 ms over 5,000 files gives 0.400 ms/file; the figure
  // goes negative when ours is faster.
  std::printf("copy_5000x100KB_overhead_over_cp: %.3f ms/file\n", (ours - cp) / n);
  print_ratio("copy_5000x100KB_speed_vs_cp_r", cp, ours);
  std::printf("ingest_5000x100KB_without_flush: %.3f ms/file\n", ingest_nf / n);
  // cp here is the best of two rounds, while ingest_nf comes from a single run.
  std::printf("ingest_5000x100KB_overhead_over_cp_without_flush: %.3f ms/file\n", (ingest_nf - cp) / n);
  // Divides by the sample's size, 300, not by n.
  std::printf("ingest_100KB_flush_cost: %.3f ms/file\n", (sample_flushed - sample_nf) / double(sample.size()));
  clear(root + "/src_small");
}

// Runs a command to its end, its output dropped.
void run_quiet(std::vector<std::string> args) {
  // args is taken by value so its strings are mutable and outlive the spawn that reads argv.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The open happens in the child only: its stdout and stderr go to /dev/null, and this process's
  // output is untouched.
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // argv[0] is looked up on PATH; if spawning fails, nothing is waited for.
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  // The file actions are released whether or not the spawn succeeded.
  posix_spawn_file_actions_destroy(&fa);
}

void export_24mp(const std::string& root) {
  fs::create_directories(root);
  // 6000 × 4000 is 24,000,000 pixels, 72,000,000 bytes of 3-channel data.
  const uint32_t w = 6000, h = 4000;
  PixelImage img{w, h, 3, std::vector<uint8_t>(size_t(w) * h * 3)};
  std::mt19937 rng(7);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &img.pixels[(size_t(y) * w + x) * 3];
      // Grain is 0 to 23. Red rises from 0 to 199 across the width and green down the height, so
      // with grain each stays at most 222 and never wraps; blue spans 0 to 99 along the diagonal.
      const int grain = int(rng() % 24);
      p[0] = uint8_t((x * 200 / w + grain) & 255);
      p[1] = uint8_t((y * 200 / h + grain) & 255);
      p[2] = uint8_t(((x + y) * 100 / (w + h) + grain) & 255);
    }
  const auto jpeg = encode_jpeg_rgb(img, 92, false);
  const std::string path = root + "/IMG_24MP.JPG";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.value->data()),
                                              std::streamsize(jpeg.value->size()));
  // Today's export went through the full decode; vipsthumbnail decodes at a
  // reduced scale too. Quality: PSNR against a Lanczos3 resize of the full decode.
  const std::string vips_out = root + "/vips.jpg";
  double total = 1e300, decode = 1e300, resize = 1e300, encode = 1e300, from_full = 1e300, vips = 1e300;
  OrError<std::vector<uint8_t>> ours, full_path;
  // Three rounds; every figure keeps its minimum over them.
  for (int i = 0; i < 3; ++i) {
    // The whole export from the source path, timed as one call.
    total = std::min(total, time_ms([&] { ours = export_photo(path, 2048, 85); }));
    OrError<PixelImage> full;
    decode = std::min(decode, time_ms([&] { full = load_image(path, true); }));
    const ExportSize s = export_size(full.value->width, full.value->height, 2048);
    PixelImage small;
    resize = std::min(resize, time_ms([&] { small = resize_image(*full.value, s.width, s.height, ResizeFilter::Lanczos3); }));
    encode = std::min(encode, time_ms([&] { full_path = encode_export_jpeg(small, 85); }));
    // decode, resize and encode are already running minima, so from_full ends as the sum of the
    // three best stage times, not the best single round.
    from_full = std::min(from_full, decode + resize + encode);
    // The "[Q=85]" suffix sets vipsthumbnail's output quality to the 85 that ours is given.
    vips = std::min(vips, time_ms([&] { run_quiet({"vipsthumbnail", "--size", "2048", "-o", vips_out + "[Q=85]", path}); }));
  }
  const auto full = load_image(path, true);
  const ExportSize s = export_size(full.value->width, full.value->height, 2048);
  // The Lanczos3 resize of the full decode is built once, outside all timing, and all three
  // outputs are scored against it.
  const PixelImage reference = resize_image(*full.value, s.width, s.height, ResizeFilter::Lanczos3);
  // PSNR over every channel byte is 10·log10(255²/MSE): an MSE of 6.5 gives 10·log10(10,003.8) ≈
  // 40.00 dB; an identical image gives infinity.
  const auto psnr_of = [&](const std::vector<uint8_t>& jpeg) {
    const auto d = decode_jpeg(jpeg.data(), jpeg.size(), 0, JpegStrictness::AcceptWarnings);
    // A failed decode, or pixel data of a different size from the reference, scores 0.0 instead of
    // being compared.
    if (!d || d.value->image.pixels.size() != reference.pixels.size()) return 0.0;
    double se = 0;
    for (size_t i = 0; i < reference.pixels.size(); ++i) {
      const double e = double(d.value->image.pixels[i]) - double(reference.pixels[i]);
      se += e * e;
    }
    return 10.0 * std::log10(255.0 * 255.0 / (se / double(reference.pixels.size())));
  };
  std::ifstream vin(vips_out, std::ios::binary);
  // Reads the whole vipsthumbnail output; if the file is absent the vector is empty and psnr_of
  // reports 0.0 unless it decodes.
  const std::vector<uint8_t> vips_jpeg((std::istreambuf_iterator<char>(vin)), {});
  std::printf("export_24MP_to_2048: %.3f s\n", total / 1e3);
  std::printf("export_24MP_to_2048_from_full_decode: %.3f s\n", from_full / 1e3);
  std::printf("export_24MP_full_decode: %.0f ms\n", decode);
  std::printf("export_24MP_lanczos3_from_full: %.0f ms\n", resize);
  std::printf("export_2048_encode: %.0f ms\n", encode);
  std::printf("export_vipsthumbnail_2048: %.3f s\n", vips / 1e3);
  print_ratio("export_24MP_speed_vs_vipsthumbnail", vips, total);
  std::printf("export_psnr_vs_lanczos3_reference: %.2f dB\n", psnr_of(*ours.value));
  std::printf("export_psnr_from_full_decode: %.2f dB\n", psnr_of(*full_path.value));
  std::printf("export_psnr_vipsthumbnail: %.2f dB\n", psnr_of(vips_jpeg));
  // Only the source JPEG is removed here; vips.jpg stays until main removes the whole root.
  fs::remove(path);
}

void rename_plan(const std::string& root) {
  fs::create_directories(root);
  std::vector<PhotoEntry> targets;
  std::unordered_map<std::string, ExifSummary> exif;
  for (int i = 0; i < 2000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.CR2", i);
    const std::string path = root + "/" + name;
    targets.push_back(PhotoEntry{path, {}});
    ExifSummary s;
    // Minutes run 10 + i/60 % 50 and seconds 10 + i % 50: i = 125 gives "2024-05-17 10:12:35".
    // Dates repeat, since i = 0 and i = 50 both give 10:10:10.
    s.date = "2024-05-17 10:" + std::to_string(10 + i / 60 % 50) + ":" + std::to_string(10 + i % 50);
    exif[path] = s;
  }
  // The paths in targets are never written; only root exists on the disk, and exif supplies the
  // dates.
  const RenameInputs in{"{date}_{seq:4}", 1, exif};
  double cold = 1e300, warm = 1e300;
  for (int i = 0; i < 5; ++i) {
    // A fresh memo each round makes the first call a cold plan and the second a call on the memo
    // it just filled.
    RenamePlanMemo memo;
    cold = std::min(cold, time_ms([&] { plan_rename(system_file_ops(), in, targets, memo); }));
    warm = std::min(warm, time_ms([&] { plan_rename(system_file_ops(), in, targets, memo); }));
  }
  std::printf("plan_rename_2000_first: %.2f ms\n", cold);
  std::printf("plan_rename_2000_memoised: %.2f ms\n", warm);
}

// Records written ahead: 10,000 rated photos moved (renames on one file
// system) into a folder whose ".vantelle.json" holds the records of its own
// 10,000 photos, against the same move of unrated photos, which writes no
// record. The difference is the work on the destination's sidecar.
void moved_records(const std::string& root) {
  const int n = 10000;
  const std::string src = root + "/mv_src", dst = root + "/mv_dst";
  // Each run clears and refills both folders, so the rated run starts from the same state as the
  // unrated one.
  const auto run = [&](bool rated, double& cpu_s) {
    clear(src);
    clear(dst);
    fs::create_directories(src);
    fs::create_directories(dst);
    MetaMap records;
    std::vector<PhotoEntry> items;
    for (int i = 0; i < n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "DSC_%05d.jpg", i);
      // Destination photos are named DSC_ and the moved ones IMG_, so no moved name collides with
      // one already present.
      std::ofstream(dst + "/" + name) << "photo " << i;
      ImageMeta m;
      // Stars cycle 1 to 5 and colour 1 to 3, so every destination record holds both values.
      m.stars = uint8_t(i % 5 + 1);
      m.color = uint8_t(i % 3 + 1);
      records[dst + "/" + name] = m;
      std::snprintf(name, sizeof name, "IMG_%05d.CR2", i);
      std::ofstream(src + "/" + name) << "shot " << i;
      ImageMeta r;
      // The unrated run leaves r default-built.
      if (rated) r.stars = uint8_t(i % 5 + 1);
      items.push_back(PhotoEntry{src + "/" + name, r});
    }
    // The destination's records are on disk before the move, so the move has to work with a
    // sidecar of 10,000 entries.
    save_sidecar_json(dst, records);
    auto [tx, rx] = channel<JobProgress>();
    TransferJob job{tx, std::move(items), dst, std::make_shared<std::atomic<bool>>(false), 0, 85, false,
                    TransferMode::Move};
    // CLOCK_PROCESS_CPUTIME_ID adds up processor time over all threads of the process, in seconds.
    const auto cpu = [] {
      timespec t{};
      ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
      return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    const double cpu0 = cpu();
    const double ms = time_ms([&] { transfer_worker(system_file_ops(), std::move(job)); });
    cpu_s = cpu() - cpu0;
    return ms;
  };
  double rated_cpu = 0, plain_cpu = 0;
  // The unrated run goes first; its wall time is subtracted from the rated one below.
  const double plain = run(false, plain_cpu);
  const double rated = run(true, rated_cpu);
  std::printf("move_10000_unrated_into_10000_records: %.2f s (processor %.2f s) %s\n", plain / 1e3, plain_cpu,
              load_note().c_str());
  std::printf("move_10000_rated_into_10000_records: %.2f s (processor %.2f s) %s\n", rated / 1e3, rated_cpu,
              load_note().c_str());
  // Wall-clock difference only; processor times are printed per run above.
  std::printf("move_10000_rated_sidecar_work: %.2f s %s\n", (rated - plain) / 1e3, load_note().c_str());
  clear(src);
  clear(dst);
}

}  // namespace

int main() {
  // Everything lives under one folder in the temporary directory; leftovers from an earlier run
  // are removed first.
  const std::string root = (fs::temp_directory_path() / "vt_bench_transfer").string();
  fs::remove_all(root);
  moved_records(root + "/records");
  rename_plan(root + "/rename");
  export_24mp(root + "/export");
  small_files(root);
  throughput(root);
  // Removes whatever the runs left, including vips.jpg.
  fs::remove_all(root);
}
