/*
 * Tests opening a folder: which entries become photos and in what order, how the JSON and XMP
 * sidecars merge into the records, what the folder left is saved and cleared of, which workers
 * start, which leftover temporary files go, and what the state shows while a read is running. The
 * OpenFolder fixture fills a folder with EXIF JPEGs, a TIFF-based RAW, a text file, a file without
 * extension, a subfolder and two links. Each test opens it either with test::open_folder_now,
 * after which the tests read the folder as already taken in, or with open_folder, and then waits
 * or steps through the read itself. TearDown waits until every read's thread has ended, so none
 * runs on past the fixture.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "state/app_state.h"
#include "state/folder_open.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_lock.h"
#include "catalog/folder_listing.h"
#include "platform/held_files.h"
#include "support/open_wait.h"
#include "support/read_gate.h"
#include "support/temp_dir.h"
#include "support/tiff_builder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, which the
// find checks below then fail on.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Wraps the given attributes in a one-element packet, enough for the sidecar reader to find a
// rating, label, tag or develop value.
std::string xmp(const std::string& attributes) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description " + attributes +
         "/></rdf:RDF></x:xmpmeta>\n";
}

// The fixture's folder holds six photos and five entries that must not be listed; tests add
// sidecars or temporary files before opening it.
class OpenFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Thumbnail workers may write their cache: keep it inside the test's folders.
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    // The camera "Acme" and the capture time checked by StartsWorkersAndReadsEveryPhotosSummary
    // come from this one TIFF block, shared by every JPEG and the RAW.
    const std::string tiff =
        test::build_tiff({test::ascii(0x010F, "Acme")}, {test::ascii(0x9003, "2024:03:15 10:20:30")});
    const std::string exif_jpeg = test::jpeg_with_exif(tiff);
    // Names chosen so byte order differs from natural order: "B.JPG" sorts before the lowercase
    // names and "IMG_10" before "IMG_2".
    for (const char* name : {"IMG_2.jpg", "IMG_10.jpg", "a.jpg", "B.JPG", "pair.jpg"})
      test::write_file(dir.file(name), exif_jpeg);
    // The same stem as pair.jpg, so the two photos share one XMP sidecar in
    // MergesTheJsonSidecarAndEveryXmpSidecar.
    test::write_file(dir.file("pair.NEF"), tiff + std::string(8192, '\0'));  // TIFF-based, like a RAW file
    // These five entries, the text file, the file without extension, the photo one level down and
    // both links, are all absent from the expected list.
    test::write_file(dir.file("notes.txt"), "not a photo");
    test::write_file(dir.file("noext"), exif_jpeg);
    fs::create_directory(dir.file("sub"));
    test::write_file(dir.file("sub/inner.jpg"), exif_jpeg);
    fs::create_symlink(dir.file("a.jpg"), dir.file("link.jpg"));
    fs::create_symlink(dir.file("sub"), dir.file("linked_dir.jpg"));
  }
  void TearDown() override { test::wait_folder_reads_ended(); }
  std::string key(const char* name) const { return dir.file(name); }
  std::vector<std::string> keys(std::initializer_list<const char*> names) const {
    std::vector<std::string> out;
    for (const char* n : names) out.push_back(key(n));
    return out;
  }
  // Waits for one summary per photo of the folder from its EXIF thread.
  std::vector<ExifResult> drain_exif(size_t count) {
    std::vector<ExifResult> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      if (auto r = app.exif_rx.try_recv())
        got.push_back(std::move(*r));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
  }

  test::TempDir data;
  test::TempDir dir;
  // Declared last, so it is destroyed before the temporary folders it read from are removed.
  AppState app;
};

TEST_F(OpenFolder, ListsPhotosOneLevelDeepInByteOrder) {
  test::open_folder_now(app, dir.path());
  EXPECT_EQ(app.folder, dir.path());
  // Six of the folder's eleven entries; the link to a.jpg is not listed although its target is.
  EXPECT_EQ(app.files, keys({"B.JPG", "IMG_10.jpg", "IMG_2.jpg", "a.jpg", "pair.NEF", "pair.jpg"}));
  EXPECT_EQ(app.visible, app.files);
  EXPECT_EQ(app.current, 0u);
  // Every photo shown starts without a thumbnail; the count follows the displayed list, as
  // AFilterChangedWhileTheFolderIsReadHolds shows with 1.
  EXPECT_EQ(app.thumbs_missing, app.files.size());

  // The folder reached through a link is listed, under the link's path.
  const std::string link = data.file("folder-link");
  fs::create_symlink(dir.path(), link);
  test::open_folder_now(app, link);
  ASSERT_EQ(app.files.size(), 6u);
  // Keys are built on the path as opened, not on the link's target.
  EXPECT_EQ(app.files.front(), link + "/B.JPG");
}

TEST_F(OpenFolder, MergesTheJsonSidecarAndEveryXmpSidecar) {
  test::write_file(dir.file(".vantelle.json"), R"({"entries": {
    "a.jpg": {"stars": 4, "color": null, "reject": false, "tagged": false},
    "B.JPG": {"stars": 0, "color": null, "reject": false, "tagged": true},
    "ghost.jpg": {"stars": 5, "color": null, "reject": false, "tagged": false}}})");
  test::write_file(dir.file("a.xmp"), xmp("xmp:Rating=\"2\" xmp:Label=\"Red\""));
  test::write_file(dir.file("IMG_2.xmp"),
                   xmp("xmp:Rating=\"3\" xmp:Label=\"Blue\" crs:Exposure2012=\"+0.50\""));
  test::write_file(dir.file("pair.xmp"), xmp("xmp:Rating=\"5\" photomechanic:Tagged=\"True\""));
  // B.xmp pairs with B.JPG by stem despite the differing case of the extension.
  test::write_file(dir.file("B.xmp"), xmp("photomechanic:Tagged=\"False\""));
  test::open_folder_now(app, dir.path());

  EXPECT_EQ(app.metas.at(key("a.jpg")).stars, 4);  // the JSON record wins
  EXPECT_EQ(app.metas.at(key("a.jpg")).color, 1);  // and takes the label it leaves empty
  // IMG_2.jpg has no JSON record, so its sidecar gives both the rating and the label; Blue ends as
  // colour 4, as Red ends as 1.
  EXPECT_EQ(app.metas.at(key("IMG_2.jpg")).stars, 3);
  EXPECT_EQ(app.metas.at(key("IMG_2.jpg")).color, 4);
  // The sidecar's Exposure2012 of +0.50 becomes a brightness of 0.5 in the develop settings.
  EXPECT_FLOAT_EQ(app.develop.at(key("IMG_2.jpg")).brightness, 0.5f);
  EXPECT_TRUE(app.metas.at(key("B.JPG")).tagged);  // a sidecar never clears a tag
  for (const char* name : {"pair.NEF", "pair.jpg"}) {  // one sidecar for both
    EXPECT_EQ(app.metas.at(key(name)).stars, 5) << name;
    EXPECT_TRUE(app.metas.at(key(name)).tagged) << name;
  }
  // An entry name of the sidecar never becomes a photo: photos come from the listing.
  EXPECT_EQ(std::count(app.files.begin(), app.files.end(), key("ghost.jpg")), 0);
}

TEST_F(OpenFolder, SavesTheFolderLeftAndResetsItsState) {
  test::open_folder_now(app, dir.path());
  app.metas[key("a.jpg")].stars = 3;
  app.sidecar_dirty = true;
  app.xmp_dirty = true;
  app.view_mode = ViewMode::Compare;
  app.compare_list = app.files;
  app.compare_selected = 1;
  app.strip_burst = app.files;
  app.strip_index = 2;
  app.crop_mode = true;
  app.bursts = {app.files};
  app.bursts_dirty = true;
  app.exif[key("a.jpg")].camera = "Acme";
  app.develop[key("a.jpg")].contrast = 10;
  app.search_text = "zzz";
  app.filters.min_stars = 2;
  // Kept to check, after the next open, that the folder left had its thumbnail queue stopped and
  // its EXIF scan cancelled.
  const auto old_queue = app.work_queue;
  const auto old_cancel = app.exif_scan_cancel;

  test::TempDir other;
  test::write_file(other.file("x.jpg"), "x");
  test::open_folder_now(app, other.path());

  // The rating of 3 set above reaches the folder's JSON sidecar only through the save made on
  // leaving.
  EXPECT_NE(read_text(dir.file(".vantelle.json")).find("\"stars\": 3"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir.file("a.xmp")));
  EXPECT_TRUE(old_queue->stopped());
  EXPECT_TRUE(old_cancel->load());

  EXPECT_EQ(app.view_mode, ViewMode::Grid);
  EXPECT_TRUE(app.compare_list.empty());
  EXPECT_EQ(app.compare_selected, 0u);
  EXPECT_FALSE(app.strip_burst);
  EXPECT_EQ(app.strip_index, 0u);
  EXPECT_FALSE(app.crop_mode);
  EXPECT_TRUE(app.bursts.empty());
  EXPECT_FALSE(app.bursts_dirty);
  EXPECT_FALSE(app.exif.contains(key("a.jpg")));
  EXPECT_TRUE(app.develop.empty());
  EXPECT_FALSE(app.metas.contains(key("a.jpg")));
  // Filters and search survive, so the new folder opens with nothing displayed.
  EXPECT_EQ(app.search_text, "zzz");
  // x.jpg has no record, so with min_stars 2 nothing is visible, nothing is current and no
  // thumbnail is awaited.
  EXPECT_EQ(app.files, std::vector<std::string>{other.file("x.jpg")});
  EXPECT_TRUE(app.visible.empty());
  EXPECT_FALSE(app.current);
  EXPECT_EQ(app.thumbs_missing, 0u);
}

TEST_F(OpenFolder, StartsWorkersAndReadsEveryPhotosSummary) {
  // With every photo filtered out, the summaries checked below can only come from a scan over the
  // whole list.
  app.filters.min_stars = 5;  // nothing displayed; the EXIF thread still reads every photo
  test::open_folder_now(app, dir.path());
  ASSERT_TRUE(app.work_queue);
  EXPECT_EQ(app.decode_workers, 8u);
  EXPECT_TRUE(app.thumbs_rx.has_value());
  ASSERT_TRUE(app.exif_scan_cancel);
  EXPECT_FALSE(app.exif_scan_cancel->load());

  std::vector<ExifResult> got = drain_exif(app.files.size());
  ASSERT_EQ(got.size(), app.files.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].path(), app.files[i]);  // path order
    EXPECT_EQ(got[i].exif().camera, "Acme");
    // 2024:03:15 10:20:30 read as UTC: 1710460800 s for the day plus 37230 s for the time gives
    // 1710498030000 ms.
    EXPECT_EQ(got[i].exif().capture_ms, 1710498030000);
  }
}

TEST_F(OpenFolder, RemovesOnlyTheTemporaryFilesOfKilledSaves) {
  const char* ours[] = {"a.xmp.vantelle-tmp", ".vantelle.json.vantelle-tmp"};
  for (const char* name : ours) test::write_file(dir.file(name), "half a save");
  // Not ours, or not a regular file, or not in the folder itself: all stay.
  const char* kept[] = {"b.xmp.tmp",         ".vantelle.json.tmp",      "c.vantelle-tmp.xmp", ".vantelle-tmp",
                        "sub/d.xmp.vantelle-tmp", "linked.xmp.vantelle-tmp", "dir.vantelle-tmp"};
  // Only the first five are plain files; the link and the directory are made below.
  for (size_t i = 0; i < 5; ++i) test::write_file(dir.file(kept[i]), "someone else's");
  test::TempDir outside;
  test::write_file(outside.file("target"), "kept");
  fs::create_symlink(outside.file("target"), dir.file("linked.xmp.vantelle-tmp"));
  fs::create_directory(dir.file("dir.vantelle-tmp"));

  test::open_folder_now(app, dir.path());
  // symlink_status looks at the entry itself, so a link counts as present even when its target is
  // not followed.
  for (const char* name : ours) EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file(name)))) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(dir.file(name)))) << name;
  // Removing or keeping the link never wrote through it to the file it points at.
  EXPECT_EQ(read_text(outside.file("target")), "kept");
}

// Only a killed save's own temporary file goes: the exact name the sidecar
// writer gives the temporary file of ".vantelle.json" or of a photo's XMP
// sidecar, and only once no save holds it any more.
TEST_F(OpenFolder, KeepsEveryOtherFileEndingLikeATemporaryOne) {
  // Both stems belong to listed photos, so these are exactly the names the sidecar writer would
  // give.
  const char* ours[] = {"IMG_10.xmp.vantelle-tmp", "pair.xmp.vantelle-tmp"};
  // Kept: a stem with no photo, a photo name rather than its sidecar, an extra suffix before the
  // ending, and the extension in capitals.
  const char* kept[] = {"notes.vantelle-tmp", "nophoto.xmp.vantelle-tmp", "a.jpg.vantelle-tmp",
                        ".vantelle.json.bak.vantelle-tmp", "a.XMP.vantelle-tmp"};
  for (const char* name : ours) test::write_file(dir.file(name), "half a save");
  for (const char* name : kept) test::write_file(dir.file(name), "the user's");
  // Saves still writing (another running copy of the program, say).
  std::vector<int> held;
  for (const char* name : {".vantelle.json.vantelle-tmp", "IMG_2.xmp.vantelle-tmp"}) {
    int fd = -1;
    // A zero result is taken as success; the descriptor stays open, so the file counts as held by
    // a save still writing.
    ASSERT_EQ(create_held(dir.file(name), 0666, fd), 0) << name;
    held.push_back(fd);
  }

  test::open_folder_now(app, dir.path());
  for (const char* name : ours) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
  for (const char* name : kept) EXPECT_EQ(read_text(dir.file(name)), "the user's") << name;
  // Names that would otherwise go are kept while held.
  EXPECT_TRUE(fs::exists(dir.file(".vantelle.json.vantelle-tmp")));
  EXPECT_TRUE(fs::exists(dir.file("IMG_2.xmp.vantelle-tmp")));
  app.work_queue->shutdown();
  app.exif_scan_cancel->store(true);

  // Let go without being renamed: now leftovers.
  for (const int fd : held) ::close(fd);
  test::open_folder_now(app, dir.path());
  EXPECT_FALSE(fs::exists(dir.file(".vantelle.json.vantelle-tmp")));
  EXPECT_FALSE(fs::exists(dir.file("IMG_2.xmp.vantelle-tmp")));
}

TEST_F(OpenFolder, UnreadableFolderOpensEmpty) {
  // A folder that cannot be read is still recorded as the open folder, with an empty list and
  // workers started.
  test::open_folder_now(app, dir.file("missing"));
  EXPECT_EQ(app.folder, dir.file("missing"));
  EXPECT_TRUE(app.files.empty());
  EXPECT_TRUE(app.visible.empty());
  EXPECT_FALSE(app.current);
  EXPECT_TRUE(app.work_queue);
  EXPECT_EQ(app.decode_workers, 8u);
  EXPECT_TRUE(app.exif_scan_cancel);
}

TEST_F(OpenFolder, WhileTheFolderIsReadNoFolderIsOpen) {
  test::open_folder_now(app, dir.path());
  // Set so that the reset of the current photo by the next open can be seen.
  app.current = 2;
  test::TempDir other;
  test::write_file(other.file("x.jpg"), "x");
  open_folder(app, other.path());
  // Nothing of the folder left shows, nothing of the new one is half there.
  ASSERT_TRUE(app.folder_load);
  EXPECT_FALSE(app.folder);
  EXPECT_TRUE(app.files.empty());
  EXPECT_TRUE(app.visible.empty());
  EXPECT_TRUE(app.metas.empty());
  EXPECT_FALSE(app.current);
  EXPECT_FALSE(app.work_queue);
  EXPECT_FALSE(app.thumbs_rx);
  // While a read is pending a repaint is planned for later, so the frame loop comes back to take
  // the read in; once taken in, the plan is idle.
  EXPECT_EQ(folder_load_wake(app).kind, RepaintPlan::Kind::After);

  test::wait_folder_taken_in(app);
  EXPECT_EQ(app.folder, other.path());
  EXPECT_EQ(app.files, std::vector<std::string>{other.file("x.jpg")});
  EXPECT_EQ(app.current, 0u);
  EXPECT_TRUE(app.thumbs_rx);
  EXPECT_EQ(folder_load_wake(app), RepaintPlan::idle());
}

TEST_F(OpenFolder, AFilterChangedWhileTheFolderIsReadHolds) {
  test::write_file(dir.file(".vantelle.json"), R"({"entries": {
    "a.jpg": {"stars": 4, "color": null, "reject": false, "tagged": false}}})");
  open_folder(app, dir.path());
  app.filters.min_stars = 3;  // clicked before the folder is taken in
  test::wait_folder_taken_in(app);
  // All six photos are listed but only a.jpg's 4 stars meet the minimum of 3 set during the read.
  EXPECT_EQ(app.files.size(), 6u);
  EXPECT_EQ(app.visible, keys({"a.jpg"}));
  EXPECT_EQ(app.thumbs_missing, 1u);
  EXPECT_EQ(app.current, 0u);
}

TEST_F(OpenFolder, AFolderChosenWhileAnotherIsReadReplacesIt) {
  test::TempDir other;
  test::write_file(other.file("x.jpg"), "x");
  open_folder(app, dir.path());
  // Kept so the cancellation of the first read can be checked once the second is chosen.
  const std::shared_ptr<std::atomic<bool>> first_cancel = app.folder_load->cancel;
  test::wait_folder_reads_ended();  // the first read has sent what it read
  open_folder(app, other.path());
  EXPECT_TRUE(first_cancel->load());
  // At no step does the first folder's list show.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Takes loads frame by frame until none is pending, checking at each step that the first
  // folder's list never appears.
  while (app.folder_load && std::chrono::steady_clock::now() < deadline) {
    take_folder_load(app);
    EXPECT_TRUE(app.files.empty() || app.files == std::vector<std::string>{other.file("x.jpg")});
  }
  EXPECT_EQ(app.folder, other.path());
  EXPECT_EQ(app.files, std::vector<std::string>{other.file("x.jpg")});
  // A late result from the cancelled first read, if any, must not replace the second folder.
  test::wait_folder_reads_ended();
  take_folder_load(app);
  EXPECT_EQ(app.folder, other.path());
}

// Forty photos named out of order, rated by the JSON sidecar or their XMP
// sidecar: the list, the records and the displayed order come out as the
// listing and the precedence rules give them, whatever order the reads end in.
TEST(OpenFolderOrder, ListRecordsAndDisplayedOrderAsTheSidecarsGiveThem) {
  test::TempDir data, dir;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  struct Photo {
    std::string name;
    int json_stars;  // -1: no record
    int xmp_stars;   // -1: no sidecar
  };
  std::vector<Photo> photos;
  for (int i = 0; i < 40; ++i) {
    // 17 and 40 share no factor, so n runs through 0 to 39 once each: i of 1, 2, 3 give 17, 34,
    // 11.
    const int n = (i * 17) % 40;  // written in a scrambled order
    // For n of 0: "IMG_0.jpg", JSON 0 and XMP 1, so 1 star; for n of 20: "img_20.jpg", JSON 2 over
    // XMP 1; for n of 7: no JSON, XMP 5; for n of 12: JSON 0, no sidecar, 0 stars with a record.
    photos.push_back({(n % 3 ? "img_" : "IMG_") + std::to_string(n) + ".jpg", n % 4 == 0 ? n % 6 : -1,
                      n % 5 == 0 ? 1 + n % 5 : (n % 7 == 0 ? 5 : -1)});
  }
  std::string json = "{\"entries\": {";
  bool first = true;
  for (const Photo& p : photos) {
    test::write_file(dir.file(p.name), "x");
    if (p.xmp_stars >= 0)
      test::write_file(dir.file(p.name.substr(0, p.name.size() - 4) + ".xmp"),
                       xmp("xmp:Rating=\"" + std::to_string(p.xmp_stars) + "\""));
    if (p.json_stars < 0) continue;
    // Every JSON record is tagged, so a photo's tag tells whether its record came from the JSON
    // sidecar.
    json += std::string(first ? "" : ",") + "\"" + p.name + "\": {\"stars\": " + std::to_string(p.json_stars) +
            ", \"color\": null, \"reject\": false, \"tagged\": true}";
    first = false;
  }
  test::write_file(dir.file(".vantelle.json"), json + "}}");

  // A JSON rating above 0 wins; else the sidecar's rating counts.
  auto stars = [](const Photo& p) { return p.json_stars > 0 ? p.json_stars : std::max(p.xmp_stars, 0); };
  std::vector<Photo> by_name = photos;
  std::sort(by_name.begin(), by_name.end(), [](const Photo& a, const Photo& b) { return a.name < b.name; });
  std::vector<Photo> by_rating = by_name;
  // The stable sort keeps name order among photos of equal rating, the order the displayed list is
  // expected to keep.
  std::stable_sort(by_rating.begin(), by_rating.end(),
                   [&](const Photo& a, const Photo& b) { return stars(a) > stars(b); });

  AppState app;
  app.sort_by_rating = true;
  test::open_folder_now(app, dir.path());
  std::vector<std::string> files, visible;
  for (const Photo& p : by_name) files.push_back(dir.file(p.name));
  for (const Photo& p : by_rating) visible.push_back(dir.file(p.name));
  EXPECT_EQ(app.files, files);
  EXPECT_EQ(app.visible, visible);
  EXPECT_EQ(app.current, 0u);
  for (const Photo& p : photos) {
    const auto it = app.metas.find(dir.file(p.name));
    // A photo has a record when either sidecar names it, even with 0 stars.
    const bool has_record = p.json_stars >= 0 || p.xmp_stars >= 0;
    ASSERT_EQ(it != app.metas.end(), has_record) << p.name;
    if (!has_record) continue;
    EXPECT_EQ(it->second.stars, stars(p)) << p.name;
    EXPECT_EQ(it->second.tagged, p.json_stars >= 0) << p.name;
  }
}

TEST_F(OpenFolder, ASidecarWrittenWhileTheFolderIsReadIsReadAgain) {
  test::ReadGate gate(FolderReadStep::JsonRead, dir.path());
  app.folder_read_hook = gate.hook();
  open_folder(app, dir.path());
  // The gate holds the read just after it looked for the JSON sidecar.
  ASSERT_TRUE(gate.wait_reached());  // the read found no sidecar
  {
    // As a copy into this folder merges the records it carries.
    std::lock_guard lock(sidecar_lock());
    MetaMap records;
    records[key("a.jpg")].stars = 5;
    ASSERT_FALSE(save_sidecar_json(dir.path(), records));
  }
  gate.release();
  test::wait_folder_taken_in(app);
  ASSERT_TRUE(app.metas.contains(key("a.jpg")));
  // The read notices the sidecar written after its look and reads it again, so the 5 stars are not
  // lost.
  EXPECT_EQ(app.metas.at(key("a.jpg")).stars, 5);
}

}  // namespace
}  // namespace vt
