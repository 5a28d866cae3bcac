// Sidecar costs on a folder of 10,000 rated photos: the first full save, the
// folder-open read, a save after one rating change (the GUI thread's share and
// the time until the files are on disk), the JSON read and write, and the
// parse of one XMP packet as this program writes it and as a raw developer does.
// Then a folder of 100 photos whose ".vantelle.json" also holds a million
// records of photos no longer there: its opening (the read, and the longest
// the frame loop is held while taking it in) and a rating's way to the disk.
// Then a folder of 10,000 photos with other programs' sidecars: its opening
// and the first save. Last, 10,000 photos as single shots and as RAW+JPEG
// pairs sharing their sidecars: the first save, the opening and a rating's
// save of each, and the pairs' cost against the singles'.
#include <oneapi/tbb/parallel_for.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "state/app_state.h"
#include "sidecars/sidecar_writer.h"
#include "state/sidecar_save.h"
#include "sidecars/records_ahead.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/xmp_reader.h"
#include "sidecars/xmp_writer.h"
#include "state/folder_load.h"
#include "state/folder_open.h"
#include "support/xmp_reads.h"

namespace {

using namespace vt;
using Ms = std::chrono::duration<double, std::milli>;

// CPU time of the calling thread: what the GUI thread itself spends, apart
// from the time other processes of a busy machine take from it.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

template <class F>
double time_ms(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return Ms(std::chrono::steady_clock::now() - t0).count();
}

void fill(AppState& app, const std::string& dir, int n) {
  app.folder = dir;
  for (int i = 0; i < n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
    const std::string path = dir + "/" + name;
    std::ofstream(path).put('x');
    app.files.push_back(path);
    ImageMeta& m = app.metas[path];
    m.stars = static_cast<uint8_t>(1 + i % 5);
    if (i % 3 == 0) m.color = static_cast<uint8_t>(1 + i % 5);
    if (i % 7 == 0) m.iptc = IptcData{"Anne", "(c) 2024", "", "Une l\xC3\xA9gende", {"mer", "plage"}, "Brest", "France"};
    if (i % 4 == 0) app.develop[path].brightness = 0.25f;
  }
}

// A raw developer's sidecar, some 9 KB: every setting as an element, the
// ratings at the end, a long edit history before them.
std::string other_program_packet() {
  std::string x =
      "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
      " <rdf:Description rdf:about='' xmlns:crs='http://ns.adobe.com/camera-raw-settings/1.0/'>\n";
  for (int i = 0; i < 120; ++i)
    x += "  <crs:Setting" + std::to_string(i) + ">+" + std::to_string(i % 37) + "</crs:Setting" + std::to_string(i) +
         ">\n";
  x += "  <xmpMM:History><rdf:Seq>\n";
  for (int i = 0; i < 40; ++i)
    x += "   <rdf:li stEvt:action='saved' stEvt:instanceID='xmp.iid:" + std::to_string(100000 + i) +
         "' stEvt:when='2024-03-15T10:20:30+01:00' stEvt:softwareAgent='Raw Developer 13.2' stEvt:changed='/metadata'/>\n";
  x += "  </rdf:Seq></xmpMM:History>\n"
       "  <crs:Exposure2012>+0.35</crs:Exposure2012>\n  <crs:Contrast2012>+12</crs:Contrast2012>\n"
       "  <xmp:Rating>4</xmp:Rating>\n  <xmp:Label>Green</xmp:Label>\n"
       "  <dc:subject><rdf:Bag><rdf:li>mer</rdf:li><rdf:li>plage</rdf:li></rdf:Bag></dc:subject>\n"
       " </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>\n";
  return x;
}

// Microseconds per parse of `text`, over many parses.
double parse_us(const std::string& text) {
  constexpr int kRounds = 20000;
  int8_t sink = 0;
  const double ms = time_ms([&] {
    for (int i = 0; i < kRounds; ++i) sink = static_cast<int8_t>(sink ^ parse_xmp_sidecar(text).rating);
  });
  if (sink == 42) std::printf("#");
  return ms * 1000.0 / kRounds;
}

// The load average over the last minute, as the figures' context.
double load_average() {
  double one = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &one) != 1) one = -1;
    std::fclose(f);
  }
  return one;
}

// 100 photos, and a sidecar with their records and `absent` more for photos
// that are gone, in the pretty form this program writes.
void make_absent_folder(const std::string& dir, int photos, int absent) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  FILE* out = std::fopen((dir + "/.vantelle.json").c_str(), "w");
  std::fputs("{\n  \"entries\": {", out);
  const char* sep = "\n";
  const auto entry = [&](const char* name, int i) {
    std::fprintf(out,
                 "%s    \"%s\": {\n      \"stars\": %d,\n      \"color\": %s,\n      \"reject\": false,\n"
                 "      \"tagged\": %s\n    }",
                 sep, name, 1 + i % 5, i % 3 ? "null" : "2", i % 4 ? "false" : "true");
    sep = ",\n";
  };
  for (int i = 0; i < absent; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "GONE_%07d.CR3", i);
    entry(name, i);
  }
  for (int i = 0; i < photos; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
    std::ofstream(dir + "/" + name).put('x');
    entry(name, i);
  }
  std::fputs("\n  }\n}", out);
  std::fclose(out);
}

// 100 rated photos, and a sidecar with `ahead` more records for photos that
// never came, which its "written_ahead" member says were written ahead by
// `writer` (a job of another machine, or one that ended; none: no member).
void make_ahead_folder(const std::string& dir, int ahead, const std::string& writer) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  FILE* out = std::fopen((dir + "/.vantelle.json").c_str(), "w");
  std::fputs("{\n  \"entries\": {", out);
  const char* sep = "\n";
  const auto entry = [&](const char* name, int i, const char* indent) {
    std::fprintf(out, "%s%s\"%s\": {\"stars\": %d, \"color\": null, \"reject\": false, \"tagged\": false}", sep,
                 indent, name, 1 + i % 5);
    sep = ",\n";
  };
  for (int i = 0; i < 100; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
    std::ofstream(dir + "/" + name).put('x');
    entry(name, i, "    ");
  }
  for (int i = 0; i < ahead; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "AHEAD_%07d.CR3", i);
    entry(name, i, "    ");
  }
  std::fputs("\n  }", out);
  if (!writer.empty()) {
    std::fputs(",\n  \"written_ahead\": {\n    \"entries\": {},\n    \"photos\": {", out);
    sep = "\n";
    for (int i = 0; i < ahead; ++i) {
      std::fprintf(out, "%s      \"AHEAD_%07d.CR3\": {\"size\": %d, \"mtime_ns\": 1700000000000000000, \"writer\": \"%s\"}",
                   sep, i, 1000 + i, writer.c_str());
      sep = ",\n";
    }
    std::fputs("\n    }\n  }", out);
  }
  std::fputs("\n}", out);
  std::fclose(out);
}

// Opens `dir` until its photos are shown; the time taken.
double open_until_shown(AppState& app, const std::string& dir) {
  const auto t0 = std::chrono::steady_clock::now();
  open_folder(app, dir);
  while (app.folder_load) {
    take_folder_load(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return Ms(std::chrono::steady_clock::now() - t0).count();
}

// Opening a folder whose sidecar holds 200,000 records of photos not there:
// plain, written ahead by a job of another machine (left for it), and by one
// that ended (settled once).
void bench_written_ahead() {
  const std::string dir = (std::filesystem::temp_directory_path() / "vt_bench_sidecar_ahead").string();
  std::printf("written_ahead_load_average_before: %.2f\n", load_average());
  const struct {
    const char* name;
    int ahead;
    std::string writer;
  } cases[] = {
      {"200000_none", 200000, ""},
      {"200000_other_machine", 200000, "another-machine/boot/4242/1234/1"},
      {"200000_ended_job", 200000, "ended-job"},
  };
  for (const auto& c : cases) {
    make_ahead_folder(dir, c.ahead, c.writer);
    AppState app;
    const double first = open_until_shown(app, dir);
    const double again = open_until_shown(app, dir);
    std::printf("written_ahead_%s_open_until_shown: %.0f ms\n", c.name, first);
    std::printf("written_ahead_%s_open_again_until_shown: %.0f ms\n", c.name, again);
    // Its parts: the marks' read (as a job reads them), the open's check
    // whether any settles, the records' read.
    if (const std::optional<FileContent> file = read_whole_file(dir + "/.vantelle.json")) {
      size_t n = 0;
      std::printf("written_ahead_%s_marks_read: %.0f ms\n", c.name,
                  time_ms([&] { n = parse_ahead_marks(file->bytes).size(); }));
      std::printf("written_ahead_%s_settle_check: %.0f ms\n", c.name,
                  time_ms([&] { n += settle_stale_records(dir, *file); }));
      std::printf("written_ahead_%s_records_read: %.0f ms\n", c.name,
                  time_ms([&] { n += load_sidecar_json(dir).size(); }));
      if (n == 1) std::printf("#");
    }
    open_until_shown(app, dir + "/none");
    while (folder_reads_running() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("written_ahead_load_average_after: %.2f\n", load_average());
  std::filesystem::remove_all(dir);
}

void bench_absent_records() {
  const int photos = 100, absent = 1000000;
  const std::string dir = (std::filesystem::temp_directory_path() / "vt_bench_sidecar_absent").string();
  make_absent_folder(dir, photos, absent);
  std::printf("absent_records_json_size: %.1f MB\n",
              static_cast<double>(std::filesystem::file_size(dir + "/.vantelle.json")) / 1e6);
  std::printf("absent_records_load_average_before: %.2f\n", load_average());
  AppState app;
  const auto t0 = std::chrono::steady_clock::now();
  double held_worst = 0;
  open_folder(app, dir);
  while (app.folder_load) {
    const double held = time_ms([&] { take_folder_load(app); });
    held_worst = std::max(held_worst, held);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("absent_records_1000000_open_until_shown: %.0f ms\n", Ms(std::chrono::steady_clock::now() - t0).count());
  std::printf("absent_records_1000000_open_frame_held_worst: %.1f ms\n", held_worst);
  if (!app.folder || app.files.size() != static_cast<size_t>(photos)) {
    std::printf("absent_records_error: the folder did not open\n");
    return;
  }
  // The first save also writes every photo's XMP sidecar for the first time.
  app.metas[app.files[0]].tagged = true;
  app.sidecar_dirty = app.xmp_dirty = true;
  std::printf("absent_records_1000000_first_save_on_disk: %.0f ms\n", time_ms([&] { flush_sidecars(app); }));
  double gui_worst = 0, disk_total = 0, disk_worst = 0;
  const int rounds = 5;
  for (int r = 0; r < rounds; ++r) {
    ImageMeta& m = app.metas[app.files[static_cast<size_t>(r)]];
    m.stars = static_cast<uint8_t>(m.stars % 5 + 1);
    app.sidecar_dirty = app.xmp_dirty = true;
    const auto s0 = std::chrono::steady_clock::now();
    save_sidecars(app);
    gui_worst = std::max(gui_worst, Ms(std::chrono::steady_clock::now() - s0).count());
    flush_sidecars(app);
    const double disk = Ms(std::chrono::steady_clock::now() - s0).count();
    disk_total += disk;
    disk_worst = std::max(disk_worst, disk);
  }
  std::printf("absent_records_1000000_rating_save_gui_worst: %.1f ms\n", gui_worst);
  std::printf("absent_records_1000000_rating_on_disk_mean: %.0f ms\n", disk_total / rounds);
  std::printf("absent_records_1000000_rating_on_disk_worst: %.0f ms\n", disk_worst);
  std::printf("absent_records_save_error: %s\n", app.sidecar_error ? app.sidecar_error->c_str() : "none");
  size_t kept = 0;
  {
    std::ifstream in(dir + "/.vantelle.json");
    for (std::string line; std::getline(in, line);) kept += line.starts_with("    \"GONE_");
  }
  std::printf("absent_records_kept_after_saves: %zu\n", kept);
  std::printf("absent_records_load_average_after: %.2f\n", load_average());
  open_folder(app, dir + "/none");  // lets go of the folder's records before it is removed
  while (app.folder_load) {
    take_folder_load(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  while (folder_reads_running() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::filesystem::remove_all(dir);
}

// 10,000 photos whose sidecars exiftool wrote (a rating, a French label, a
// title, keywords), a quarter of them with a record of their own in
// ".vantelle.json": the folder's opening, then the first save after one
// rating, and how many of the other program's files that save rewrote.
void bench_foreign_sidecars() {
  const int n = 10000;
  const std::string dir = (std::filesystem::temp_directory_path() / "vt_bench_foreign").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  MetaMap records;
  for (int i = 0; i < n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d", i);
    const std::string photo = dir + "/" + name + ".jpg";
    std::ofstream(photo).put('x');
    std::ofstream(dir + "/" + name + ".xmp")
        << "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
           "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'>\n"
           "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n\n"
           " <rdf:Description rdf:about=''\n  xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
           "  <dc:subject>\n   <rdf:Bag>\n    <rdf:li>phare</rdf:li>\n    <rdf:li>mer</rdf:li>\n   </rdf:Bag>\n"
           "  </dc:subject>\n  <dc:title>\n   <rdf:Alt>\n    <rdf:li xml:lang='x-default'>Phare "
        << i << "</rdf:li>\n   </rdf:Alt>\n  </dc:title>\n </rdf:Description>\n\n"
           " <rdf:Description rdf:about=''\n  xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
           "  <xmp:Label>Bleu</xmp:Label>\n  <xmp:Rating>"
        << 1 + i % 5 << "</xmp:Rating>\n </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
    if (i % 4 == 0) records[photo].stars = static_cast<uint8_t>(1 + i % 5);
  }
  save_sidecar_json(dir, records);
  std::printf("foreign_sidecars_load_average_before: %.2f\n", load_average());
  AppState app;
  const auto t0 = std::chrono::steady_clock::now();
  open_folder(app, dir);
  while (app.folder_load) {
    take_folder_load(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("foreign_sidecars_10000_open: %.0f ms\n", Ms(std::chrono::steady_clock::now() - t0).count());
  const auto stamp_before = std::filesystem::last_write_time(dir + "/IMG_00001.xmp");
  app.metas[dir + "/IMG_00000.jpg"].stars = 5;
  app.sidecar_dirty = app.xmp_dirty = true;
  std::printf("foreign_sidecars_10000_first_save: %.0f ms\n", time_ms([&] { flush_sidecars(app); }));
  size_t rewritten = 0, backups = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) backups += e.path().extension() == ".bak";
  for (int i = 1; i < n; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "/IMG_%05d.xmp.bak", i);
    rewritten += std::filesystem::exists(dir + name);
  }
  std::printf("foreign_sidecars_10000_first_save_untouched_rewritten: %zu\n", rewritten);
  std::printf("foreign_sidecars_10000_first_save_backups: %zu\n", backups);
  std::printf("foreign_sidecars_untouched_stamp_kept: %s\n",
              std::filesystem::last_write_time(dir + "/IMG_00001.xmp") == stamp_before ? "yes" : "no");
  std::printf("foreign_sidecars_save_error: %s\n", app.sidecar_error ? app.sidecar_error->c_str() : "none");
  std::printf("foreign_sidecars_load_average_after: %.2f\n", load_average());
  open_folder(app, dir + "/none");  // lets go of the folder before it is removed
  while (app.folder_load) {
    take_folder_load(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  while (folder_reads_running() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::filesystem::remove_all(dir);
}

// What one layout of a folder costs: its first full save, its opening until
// the photos are shown, and a save after one rating (the mean of five).
struct LayoutCosts {
  double first_save = 0, open = 0, rating_save = 0;
  size_t sidecars = 0;  // XMP sidecars the first save wrote
  size_t crops = 0;     // photos cropped once the folder is open again
  std::string error = "none";
};

// `n` photos in `dir`, as single JPEG shots or as RAW+JPEG pairs, each with
// the same records: every photo rated, every third labelled, a quarter of the
// shots developed and a fifth cropped (a pair's twins alike, as the window
// keeps them).
LayoutCosts layout_costs(const std::string& dir, int n, bool pairs) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  LayoutCosts c;
  {
    AppState app;
    app.folder = dir;
    for (int i = 0; i < n; ++i) {
      const int shot = pairs ? i / 2 : i;
      char name[32];
      std::snprintf(name, sizeof name, "IMG_%05d.%s", shot, pairs && i % 2 == 0 ? "CR2" : "JPG");
      const std::string path = dir + "/" + name;
      std::ofstream(path).put('x');
      app.files.push_back(path);
      ImageMeta& m = app.metas[path];
      m.stars = static_cast<uint8_t>(1 + i % 5);
      if (i % 3 == 0) m.color = static_cast<uint8_t>(1 + i % 5);
      if (shot % 4 == 0) app.develop[path].brightness = 0.5f;
      if (shot % 5 == 0) app.crops[path] = CropRect{0.1f, 0.05f, 0.9f, 0.95f};
    }
    app.sidecar_dirty = app.xmp_dirty = true;
    c.first_save = time_ms([&] { flush_sidecars(app); });
    if (app.sidecar_error) c.error = *app.sidecar_error;
  }
  for (const auto& e : std::filesystem::directory_iterator(dir)) c.sidecars += e.path().extension() == ".xmp";
  AppState app;
  c.open = open_until_shown(app, dir);
  c.crops = app.crops.size();
  const int rounds = 5;
  for (int r = 0; r < rounds; ++r) {
    ImageMeta& m = app.metas[app.files[static_cast<size_t>(r * 37 % n)]];
    m.stars = static_cast<uint8_t>(m.stars % 5 + 1);
    app.sidecar_dirty = app.xmp_dirty = true;
    c.rating_save += time_ms([&] { flush_sidecars(app); }) / rounds;
  }
  if (app.sidecar_error) c.error = *app.sidecar_error;
  open_until_shown(app, dir + "/none");  // lets go of the folder before it is removed
  while (folder_reads_running() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::filesystem::remove_all(dir);
  return c;
}

// 10,000 photos as 10,000 single shots and as 5,000 RAW+JPEG pairs, measured
// in alternate rounds so that a busy machine weighs on both alike; the
// medians, and what the pairs cost for each single's millisecond. 5,000
// single shots, as many sidecars as the pairs have, show what sharing costs
// apart from the number of files.
void bench_twin_layouts() {
  const int rounds = 3;
  const std::string dir = (std::filesystem::temp_directory_path() / "vt_bench_twins").string();
  const struct {
    const char* name;
    int photos;
    bool pairs;
  } layouts[] = {{"10000_singles", 10000, false}, {"5000_pairs", 10000, true}, {"5000_singles", 5000, false}};
  constexpr size_t kLayouts = std::size(layouts);
  std::printf("twin_layouts_load_average_before: %.2f\n", load_average());
  std::vector<LayoutCosts> costs[kLayouts];
  for (int r = 0; r < rounds; ++r)
    for (size_t l = 0; l < kLayouts; ++l) costs[l].push_back(layout_costs(dir, layouts[l].photos, layouts[l].pairs));
  LayoutCosts medians[kLayouts];
  for (size_t l = 0; l < kLayouts; ++l) {
    const auto median = [&](double LayoutCosts::*field) {
      std::vector<double> v;
      for (const LayoutCosts& c : costs[l]) v.push_back(c.*field);
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    medians[l] = costs[l].front();
    medians[l].first_save = median(&LayoutCosts::first_save);
    medians[l].open = median(&LayoutCosts::open);
    medians[l].rating_save = median(&LayoutCosts::rating_save);
    const char* name = layouts[l].name;
    std::printf("twin_layouts_%s_first_full_save: %.0f ms\n", name, medians[l].first_save);
    std::printf("twin_layouts_%s_open_until_shown: %.0f ms\n", name, medians[l].open);
    std::printf("twin_layouts_%s_save_after_one_rating_on_disk_mean: %.1f ms\n", name, medians[l].rating_save);
    std::printf("twin_layouts_%s_xmp_sidecars: %zu\n", name, medians[l].sidecars);
    std::printf("twin_layouts_%s_crops_after_open: %zu\n", name, medians[l].crops);
    std::printf("twin_layouts_%s_save_error: %s\n", name, medians[l].error.c_str());
  }
  const auto ratios = [&](const char* against, const LayoutCosts& pairs, const LayoutCosts& singles) {
    std::printf("twin_layouts_pairs_to_%s_first_full_save: %.2f x\n", against, pairs.first_save / singles.first_save);
    std::printf("twin_layouts_pairs_to_%s_open_until_shown: %.2f x\n", against, pairs.open / singles.open);
    std::printf("twin_layouts_pairs_to_%s_save_after_one_rating: %.2f x\n", against,
                pairs.rating_save / singles.rating_save);
  };
  ratios("10000_singles", medians[1], medians[0]);
  ratios("5000_singles", medians[1], medians[2]);
  std::printf("twin_layouts_load_average_after: %.2f\n", load_average());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "written_ahead") {
    bench_written_ahead();
    return 0;
  }
  const int n = 10000;
  const std::string dir = (std::filesystem::temp_directory_path() / "vt_bench_sidecar").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    AppState app;
    fill(app, dir, n);
    app.sidecar_dirty = app.xmp_dirty = true;
    std::printf("first_full_save_10000: %.1f ms\n", time_ms([&] { flush_sidecars(app); }));
  }

  AppState app;  // a fresh start, as after opening the folder
  app.folder = dir;
  for (int i = 0; i < n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
    app.files.push_back(dir + "/" + name);
  }
  std::printf("json_load_10000: %.1f ms\n", time_ms([&] { app.metas = load_sidecar_json(dir); }));
  // As the folder opening does it: every sidecar read in parallel, stored in list order.
  std::printf("xmp_read_merge_10000: %.1f ms\n", time_ms([&] {
    std::vector<PhotoSidecarRead> reads(app.files.size());
    tbb::parallel_for(size_t{0}, app.files.size(), [&](size_t i) {
      auto it = app.metas.find(app.files[i]);
      reads[i] = vt::test::read_photo_sidecar(app.files[i], it == app.metas.end() ? nullptr : &it->second);
    });
    for (size_t i = 0; i < reads.size(); ++i) {
      if (reads[i].meta) app.metas[app.files[i]] = std::move(*reads[i].meta);
      if (reads[i].develop) app.develop[app.files[i]] = *reads[i].develop;
    }
  }));

  {
    // As the folder opening does, its copies made here.
    const SidecarRecords as_read{app.folder, folder_id(dir), app.files, app.metas, app.develop, app.crops, {},
                                 entry_stamp(dir + "/.vantelle.json"), {}, {}};
    sidecar_folder_opened(app, as_read, as_read);
  }
  double gui_worst = 0, gui_total = 0, cpu_total = 0, disk_worst = 0, disk_total = 0;
  const int rounds = 20;
  for (int r = 0; r < rounds; ++r) {
    ImageMeta& m = app.metas[app.files[static_cast<size_t>(r * 37 % n)]];
    m.stars = static_cast<uint8_t>(m.stars % 5 + 1);
    app.sidecar_dirty = app.xmp_dirty = true;
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = thread_cpu_ms();
    save_sidecars(app);
    cpu_total += thread_cpu_ms() - cpu0;
    const double gui = Ms(std::chrono::steady_clock::now() - t0).count();
    flush_sidecars(app);
    const double disk = Ms(std::chrono::steady_clock::now() - t0).count();
    gui_worst = std::max(gui_worst, gui);
    gui_total += gui;
    disk_worst = std::max(disk_worst, disk);
    disk_total += disk;
  }
  std::printf("save_after_one_rating_10000_gui_mean: %.2f ms\n", gui_total / rounds);
  std::printf("save_after_one_rating_10000_gui_worst: %.2f ms\n", gui_worst);
  std::printf("save_after_one_rating_10000_gui_cpu_mean: %.2f ms\n", cpu_total / rounds);
  std::printf("save_after_one_rating_10000_on_disk_mean: %.1f ms\n", disk_total / rounds);
  std::printf("save_after_one_rating_10000_on_disk_worst: %.1f ms\n", disk_worst);

  double write_total = 0;
  for (int r = 0; r < rounds; ++r) {
    ImageMeta& m = app.metas[app.files[0]];
    m.stars = static_cast<uint8_t>(m.stars % 5 + 1);  // always a change, so always a write
    write_total += time_ms([&] { save_sidecar_json(dir, app.metas); });
  }
  std::printf("json_save_10000_mean: %.1f ms\n", write_total / rounds);
  std::printf("save_error: %s\n", app.sidecar_error ? app.sidecar_error->c_str() : "none");
  {
    ImageMeta meta;
    meta.stars = 3;
    AdjustParams develop;
    develop.contrast = 12;
    const std::string own = xmp_packet_text(dir + "/IMG_00001.jpg", meta, develop, std::nullopt);
    const std::string other = other_program_packet();
    std::printf("xmp_parse_own_packet_%zu_bytes: %.2f us\n", own.size(), parse_us(own));
    std::printf("xmp_parse_other_program_packet_%zu_bytes: %.2f us\n", other.size(), parse_us(other));
  }
  std::filesystem::remove_all(dir);
  bench_absent_records();
  bench_written_ahead();
  bench_foreign_sidecars();
  bench_twin_layouts();
  return 0;
}
