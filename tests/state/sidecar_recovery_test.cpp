// Records kept aside at a close that could not write them are taken in photo
// by photo at the folder's next open: a decision written there since by
// anyone else wins, a photo that is no longer the one they were kept for takes
// nothing, and the folder is found by what it is, whatever path or device
// number it comes back under.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "frame/app_creator.h"
#include "frame/bar_texts.h"
#include "platform/app_data.h"
#include "sidecars/sidecar_json.h"
#include "state/app_state.h"
#include "state/sidecar_recovery.h"
#include "support/kept_records.h"
#include "state/sidecar_save.h"
#include "support/blocked_writes.h"
#include "support/coarse_times.h"
#include "support/open_wait.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

namespace vt {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// Recovery files go to a folder of this run, never the user's (the same one
// as the other recovery tests of this program). Set before main.
const std::string kDataHome = [] {
  const std::string dir = fs::temp_directory_path() / ("vt_sidecar_data_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("vt_sidecar_data_" + std::to_string(::getpid())), ec);
  });
  return dir;
}();

std::string recovery_dir() { return vantelle_data_dir() + "/recovery"; }

size_t recovery_files() {
  std::error_code ec;
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(recovery_dir(), ec)) n += e.path().extension() == ".json";
  return n;
}

void clear_recovery() {
  std::error_code ec;
  fs::remove_all(recovery_dir(), ec);
}

std::optional<uint8_t> stars_in_json(const std::string& folder, const std::string& name) {
  const MetaMap m = load_sidecar_json(folder);
  const auto it = m.find(folder + "/" + name);
  return it == m.end() ? std::nullopt : std::optional<uint8_t>(it->second.stars);
}

uint8_t stars(const AppState& app, const std::string& photo) {
  const auto it = app.metas.find(photo);
  return it == app.metas.end() ? 0 : it->second.stars;
}

// Whether the open left a recovery file kept for its path, where another
// folder stands now.
bool kept_for_another_folder(const AppState& app) {
  const std::vector<RecoveryFileLeft>& left = app.recovery_notes.files_left;
  return std::any_of(left.begin(), left.end(), [](const RecoveryFileLeft& f) { return !f.folder_gone; });
}

// What the status bar says of them, for a failure's message.
std::string note_of(const AppState& app) { return recovery_note_text(app).value_or("(none)"); }

// Each test starts and ends with no recovery file: one left behind would be
// named by every later open.
class KeptRecords : public ::testing::Test {
 protected:
  void SetUp() override { clear_recovery(); }
  void TearDown() override { clear_recovery(); }
};

// One run of the program on a clock of the test's, from the folder's open to
// the window's close.
struct ProgramRun {
  test::TestClock clock;
  std::unique_ptr<AppState> app = std::make_unique<AppState>();
  explicit ProgramRun(const std::string& folder) {
    clock.drive(*app);
    test::open_folder_now(*app, folder);
  }
  void rate(const std::string& photo, uint8_t stars) {
    app->metas[photo].stars = stars;
    app->sidecar_dirty = app->xmp_dirty = true;
  }
  void save() {
    save_sidecars(*app);
    flush_sidecars(*app);
  }
  void close() {
    on_exit(*app);
    app.reset();
  }
};

// Three photos told apart by their bytes, rated 1 on disk; then, with the
// disk full, rated 5, 4 and 3 and closed: the three ratings are kept aside.
struct KeptShoot {
  TempDir dir;
  std::string a = dir.file("IMG_0001.JPG"), b = dir.file("IMG_0002.JPG"), c = dir.file("IMG_0003.JPG");
  KeptShoot() {
    test::put(a, "first photo");
    test::put(b, "second photo, longer");
    test::put(c, "third photo, the longest of all");
    {
      ProgramRun run(dir.path());
      for (const std::string& p : {a, b, c}) run.rate(p, 1);
      run.close();
    }
    ProgramRun run(dir.path());
    test::BlockedWrites disk;
    disk.block(dir.path());
    run.rate(a, 5);
    run.rate(b, 4);
    run.rate(c, 3);
    run.save();
    run.close();
  }
};

// Another writer puts records into the folder's ".vantelle.json" as a copy
// into it does: every entry read, some changed, the file written again.
void write_entries(const std::string& folder, const std::function<void(MetaMap&)>& change) {
  MetaMap records = load_sidecar_json(folder);
  change(records);
  save_sidecar_json(folder, records);
}

struct PhotoCase {
  const char* name;
  std::function<void(KeptShoot&)> meanwhile;
  uint8_t a, b, c;            // the ratings the next open shows
  // Photos whose kept decisions the open took in, that gave way to a newer
  // decision, that stay aside.
  size_t taken, gave_way, stay_aside;
  size_t files_after_save;    // recovery files once the folder is saved
};

TEST_F(KeptRecords, EachPhotoDecidesOnItsOwn) {
  const PhotoCase cases[] = {
      {"nothing written meanwhile", [](KeptShoot&) {}, 5, 4, 3, 3, 0, 0, 0},
      {"a copy into the folder writes its own photo's record",
       [](KeptShoot& s) {
         test::put(s.dir.file("IMG_0009.JPG"), "a copied photo");
         write_entries(s.dir.path(), [&](MetaMap& m) { m[s.dir.file("IMG_0009.JPG")].stars = 2; });
       },
       5, 4, 3, 3, 0, 0, 0},
      {"another writer rated one of the three since",
       [](KeptShoot& s) { write_entries(s.dir.path(), [&](MetaMap& m) { m[s.b].stars = 2; }); }, 5, 2, 3, 2, 1, 0,
       0},
      {"two photos swapped their names outside the program",
       [](KeptShoot& s) {
         fs::rename(s.a, s.dir.file("swap"));
         fs::rename(s.c, s.a);
         fs::rename(s.dir.file("swap"), s.c);
       },
       1, 4, 1, 1, 0, 2, 1},
      {"one photo left the folder", [](KeptShoot& s) { fs::remove(s.c); }, 5, 4, 0, 2, 0, 1, 1},
  };
  for (const PhotoCase& c : cases) {
    SCOPED_TRACE(c.name);
    clear_recovery();
    KeptShoot s;
    ASSERT_EQ(recovery_files(), 1u);
    c.meanwhile(s);
    ProgramRun run(s.dir.path());
    EXPECT_EQ(stars(*run.app, s.a), c.a);
    EXPECT_EQ(stars(*run.app, s.b), c.b);
    EXPECT_EQ(stars(*run.app, s.c), c.c);
    const RecoveryNotes& notes = run.app->recovery_notes;
    EXPECT_EQ(notes.taken, c.taken) << note_of(*run.app);
    EXPECT_EQ(notes.gave_way, c.gave_way) << note_of(*run.app);
    EXPECT_EQ(notes.stay_aside, c.stay_aside) << note_of(*run.app);
    EXPECT_EQ(notes.stay_aside_file, c.stay_aside ? *recovery_file_path(s.dir.path()) : "");
    EXPECT_TRUE(notes.files_left.empty()) << note_of(*run.app);
    run.save();
    EXPECT_EQ(recovery_files(), c.files_after_save);
    if (test::exists(s.dir.file("IMG_0009.JPG"))) EXPECT_EQ(stars_in_json(s.dir.path(), "IMG_0009.JPG"), 2);
    run.close();
  }
}

// The records of photos the open could not place stay aside, and come back
// with their photos.
TEST_F(KeptRecords, ARecordWaitsForItsPhoto) {
  KeptShoot s;
  const std::string away = s.dir.path() + "_away";
  fs::rename(s.c, away);
  {
    ProgramRun run(s.dir.path());
    EXPECT_EQ(stars(*run.app, s.a), 5);
    run.close();
  }
  EXPECT_EQ(recovery_files(), 1u);
  fs::rename(away, s.c);
  ProgramRun run(s.dir.path());
  EXPECT_EQ(stars(*run.app, s.c), 3);
  EXPECT_EQ(stars(*run.app, s.a), 5);
  run.save();
  EXPECT_EQ(recovery_files(), 0u);
  EXPECT_EQ(stars_in_json(s.dir.path(), "IMG_0003.JPG"), 3);
}

// Nothing of it is on disk yet: the recovery file goes only once the save
// that writes what it gave succeeded.
TEST_F(KeptRecords, TheFileGoesOnlyOnceWhatItGaveIsWritten) {
  KeptShoot s;
  {
    ProgramRun run(s.dir.path());
    test::BlockedWrites disk;
    disk.block(s.dir.path());
    EXPECT_EQ(stars(*run.app, s.a), 5);
    run.save();
    EXPECT_EQ(recovery_files(), 1u);
    run.close();
  }
  EXPECT_EQ(recovery_files(), 1u);
  ProgramRun run(s.dir.path());
  EXPECT_EQ(stars(*run.app, s.b), 4);
  run.save();
  EXPECT_EQ(recovery_files(), 0u);
}

// The close wrote the folder's sidecar but not the photo's XMP sidecar, which
// it names as still to be written: the next open rewrites that sidecar, and
// that rewrite is no other writer's change.
TEST_F(KeptRecords, ASidecarTheCloseCouldNotWriteGivesWayToNothing) {
  TempDir dir;
  const std::string a = dir.file("a.jpg");
  test::put(a, "a photo");
  {
    ProgramRun run(dir.path());
    run.rate(a, 1);
    run.close();
  }
  {
    ProgramRun run(dir.path());
    test::BlockedWrites disk;
    disk.block(dir.file("a.xmp"));
    run.app->develop[a].brightness = 0.75f;
    run.rate(a, 4);
    run.save();
    ASSERT_TRUE(run.app->save_failed);
    run.close();
  }
  ASSERT_EQ(recovery_files(), 1u);
  ProgramRun run(dir.path());
  EXPECT_EQ(stars(*run.app, a), 4);
  EXPECT_EQ(run.app->develop[a].brightness, 0.75f);
  run.save();
  EXPECT_NE(test::get(dir.file("a.xmp"))->find("crs:Exposure2012=\"+0.75\""), std::string::npos);
  EXPECT_EQ(recovery_files(), 0u);
}

// A file kept by an earlier version: no identities, nothing of what stood on
// disk, the folder as it was opened and its device and inode numbers (of
// another device here). Read all the same; a sidecar written after it holds
// the newer decision.
TEST_F(KeptRecords, AnOlderRecoveryFileIsStillTakenIn) {
  TempDir dir;
  test::put(dir.file("a.jpg"), "a");
  test::put(dir.file("b.jpg"), "bb");
  test::put(dir.file("b.xmp"), "<x:xmpmeta x:xmptk=\"other\"><rdf:Description xmp:Rating=\"2\"/></x:xmpmeta>");
  const std::string file = *recovery_file_path(dir.path());
  fs::create_directories(recovery_dir());
  test::put(file, R"({"folder": ")" + dir.path() + R"(", "device": 1, "inode": 2,
    "records": {"entries": {"a.jpg": {"stars": 4}, "b.jpg": {"stars": 5}}},
    "develop": {"a.jpg": [0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}, "crops": {}})");
  const timespec older[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), older, 0), 0);
  ProgramRun run(dir.path());
  EXPECT_EQ(stars(*run.app, dir.file("a.jpg")), 4);
  EXPECT_EQ(run.app->develop[dir.file("a.jpg")].brightness, 0.5f);
  EXPECT_EQ(stars(*run.app, dir.file("b.jpg")), 2);  // its sidecar is newer
  run.save();
  EXPECT_EQ(recovery_files(), 0u);
}

struct FolderCase {
  const char* name;
  // Returns the path the folder is opened by the second time; the first open
  // was by `first`.
  bool first_through_link;
  bool second_through_link;
};

// A folder is found by its canonical path, whichever spelling opened it.
TEST_F(KeptRecords, AFolderIsFoundByWhatItIs) {
  const FolderCase cases[] = {
      {"kept through a link, opened by its real path", true, false},
      {"kept by its real path, opened through a link", false, true},
      {"kept and opened through a link", true, true},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    clear_recovery();
    TempDir dir, links;
    const std::string link = links.file("card");
    fs::create_directory_symlink(dir.path(), link);
    test::put(dir.file("IMG_0001.JPG"), "photo");
    {
      ProgramRun run(c.first_through_link ? link : dir.path());
      test::BlockedWrites disk;
      disk.block(run.app->folder.value());
      run.rate(*run.app->folder + "/IMG_0001.JPG", 4);
      run.save();
      run.close();
    }
    ASSERT_EQ(recovery_files(), 1u);
    ProgramRun run(c.second_through_link ? link : dir.path());
    EXPECT_EQ(stars(*run.app, *run.app->folder + "/IMG_0001.JPG"), 4);
    run.save();
    EXPECT_EQ(recovery_files(), 0u);
    EXPECT_EQ(stars_in_json(dir.path(), "IMG_0001.JPG"), 4);
  }
}

// The same disk under another device number: the folder's identity at the
// close (injected here) is not the one it comes back with; its path finds it.
TEST_F(KeptRecords, AnotherDeviceNumberStillFindsTheFolder) {
  TempDir dir;
  test::put(dir.file("IMG_0001.JPG"), "photo");
  ImageMeta four;
  four.stars = 4;
  const std::vector<std::string> files = {dir.file("IMG_0001.JPG")};
  FolderId other = *folder_id(dir.path());
  other.dev += 1;
  ASSERT_FALSE(test::keep_records_aside(dir.path(), other, files, {{files[0], four}}, {}, {}));
  ProgramRun run(dir.path());
  EXPECT_EQ(stars(*run.app, files[0]), 4);
  run.save();
  EXPECT_EQ(recovery_files(), 0u);
}

// What cannot be matched is named, with the file that holds it, at the next
// open of any folder, and stays.
TEST_F(KeptRecords, AFolderThatCannotBeFoundIsNamed) {
  TempDir dir, elsewhere;
  test::put(dir.file("IMG_0001.JPG"), "photo");
  ImageMeta four;
  four.stars = 4;
  ASSERT_FALSE(test::keep_records_aside(dir.path(), folder_id(dir.path()), {dir.file("IMG_0001.JPG")}, {{dir.file("IMG_0001.JPG"), four}},
                                  {}, {}));
  const std::string file = *recovery_file_path(dir.path());
  const std::string renamed = dir.path() + "_renamed";
  fs::rename(dir.path(), renamed);
  {
    ProgramRun run(elsewhere.path());
    EXPECT_EQ(run.app->recovery_notes.files_left, (std::vector<RecoveryFileLeft>{{true, dir.path(), file}}))
        << note_of(*run.app);
    run.close();
  }
  EXPECT_TRUE(test::exists(file));
  ProgramRun run(renamed);  // not the path it was kept for: taken in by nobody, named again
  EXPECT_EQ(stars(*run.app, renamed + "/IMG_0001.JPG"), 0);
  EXPECT_EQ(run.app->recovery_notes.files_left, (std::vector<RecoveryFileLeft>{{true, dir.path(), file}}))
      << note_of(*run.app);
  fs::rename(renamed, dir.path());
}

// Another folder at the path: the identities of its photos tell it is not the
// one the records were kept for.
TEST_F(KeptRecords, AnotherFolderAtThePathIsNotConfirmed) {
  TempDir dir;
  test::put(dir.file("IMG_0001.JPG"), "photo");
  ImageMeta four;
  four.stars = 4;
  ASSERT_FALSE(test::keep_records_aside(dir.path(), folder_id(dir.path()), {dir.file("IMG_0001.JPG")}, {{dir.file("IMG_0001.JPG"), four}},
                                  {}, {}));
  const std::string moved = dir.path() + "_moved";
  fs::rename(dir.path(), moved);
  fs::create_directory(dir.path());
  test::put(dir.file("IMG_0001.JPG"), "another photo, of another shoot");
  ProgramRun run(dir.path());
  EXPECT_EQ(stars(*run.app, dir.file("IMG_0001.JPG")), 0);
  EXPECT_EQ(run.app->recovery_notes.files_left,
            (std::vector<RecoveryFileLeft>{
                {false, fs::path(dir.path()).filename(), *recovery_file_path(dir.path())}}))
      << note_of(*run.app);
  EXPECT_EQ(recovery_files(), 1u);
  fs::remove_all(moved);
}

// Another disk at the same path: its open keeps the first disk's records as
// they are, and a close that cannot write its own keeps them beside them,
// under a name of their own; the first disk, back, takes its own in.
TEST_F(KeptRecords, TheRecordsOfAnotherDiskAtThePathAreNeverReplaced) {
  KeptShoot s;
  const std::string card_a = s.dir.path() + "_a";
  fs::rename(s.dir.path(), card_a);
  fs::create_directory(s.dir.path());
  test::put(s.a, "card B's first photo, another shot");
  {
    ProgramRun run(s.dir.path());
    EXPECT_TRUE(kept_for_another_folder(*run.app)) << note_of(*run.app);
    test::BlockedWrites disk;
    disk.block(s.dir.path());
    run.rate(s.a, 2);
    run.save();
    run.close();
  }
  EXPECT_EQ(recovery_files(), 2u);
  fs::remove_all(s.dir.path());
  fs::rename(card_a, s.dir.path());
  ProgramRun run(s.dir.path());
  EXPECT_EQ(stars(*run.app, s.a), 5);
  EXPECT_EQ(stars(*run.app, s.b), 4);
  EXPECT_EQ(stars(*run.app, s.c), 3);
}

// The records of a photo away at an open stay aside once the others are
// saved, and a later close that cannot write the folder keeps them too.
TEST_F(KeptRecords, ThePhotoAwayKeepsItsRecordsThroughALaterCloseThatCannotWrite) {
  KeptShoot s;
  const std::string away = s.dir.path() + "_away";
  fs::rename(s.c, away);
  {
    ProgramRun run(s.dir.path());
    EXPECT_EQ(stars(*run.app, s.a), 5);
    run.save();
    EXPECT_EQ(recovery_files(), 1u);
    test::BlockedWrites disk;
    disk.block(s.dir.path());
    run.rate(s.a, 2);
    run.save();
    run.close();
  }
  fs::rename(away, s.c);
  ProgramRun run(s.dir.path());
  EXPECT_EQ(stars(*run.app, s.a), 2);
  EXPECT_EQ(stars(*run.app, s.b), 4);
  EXPECT_EQ(stars(*run.app, s.c), 3);
}

// What stays aside is written before the files it came from go: when the
// application's data folder cannot be written, they stay.
TEST_F(KeptRecords, WhatStaysAsideIsWrittenBeforeTheFilesItCameFromGo) {
  KeptShoot s;
  const std::string away = s.dir.path() + "_away";
  fs::rename(s.c, away);
  {
    ProgramRun run(s.dir.path());
    test::BlockedWrites disk;
    disk.block(recovery_dir());
    run.save();
    EXPECT_FALSE(run.app->save_failed);
    EXPECT_EQ(stars_in_json(s.dir.path(), "IMG_0001.JPG"), 5);
    run.close();
  }
  EXPECT_EQ(recovery_files(), 1u);
  fs::rename(away, s.c);
  ProgramRun run(s.dir.path());
  EXPECT_EQ(stars(*run.app, s.c), 3);
  EXPECT_EQ(stars(*run.app, s.a), 5);
  run.save();
  EXPECT_EQ(recovery_files(), 0u);
}

// What stood on disk is known photo by photo: a photo kept by an older
// version (only dated by its file) beside one kept now leaves the other's
// as it was, and once its photo is away at an open, from then on it is dated
// by what stands on disk, so that the folder's later saves do not pass for a
// newer decision.
TEST_F(KeptRecords, WhatStoodOnDiskIsKnownPhotoByPhoto) {
  TempDir dir;
  test::put(dir.file("a.jpg"), "a");
  ImageMeta four;
  four.stars = 4;
  vt::KeptRecords mixed;
  mixed.folder = dir.path();
  mixed.photos["a.jpg"].meta = four;
  mixed.photos["a.jpg"].identity = photo_identity(dir.file("a.jpg"));
  mixed.photos["a.jpg"].on_disk = PhotoOnDisk{};  // no entry, no sidecar: as it stands
  mixed.photos["z.jpg"].meta = four;  // no identity, nothing of what stood on disk
  ASSERT_FALSE(write_kept_records(mixed));
  const std::vector<vt::KeptRecords> read = read_all_kept_records();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].photos.at("a.jpg").on_disk, PhotoOnDisk{});
  EXPECT_FALSE(read[0].photos.at("z.jpg").on_disk);

  const timespec older[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, mixed.file.c_str(), older, 0), 0);
  {
    ProgramRun run(dir.path());  // z.jpg is away
    EXPECT_EQ(stars(*run.app, dir.file("a.jpg")), 4);
    run.save();
    EXPECT_EQ(recovery_files(), 1u);
    run.rate(dir.file("a.jpg"), 2);  // the folder's sidecar is written after what stays aside
    run.save();
    run.close();
  }
  test::put(dir.file("z.jpg"), "z");
  ProgramRun run(dir.path());
  EXPECT_EQ(stars(*run.app, dir.file("z.jpg")), 4) << note_of(*run.app);
  EXPECT_EQ(stars(*run.app, dir.file("a.jpg")), 2);
}

// A folder gone by the close (a card pulled out): its records carry the
// identities its open read, so that another card at the same path, with
// photos of the same names, takes none of them, and the first card, back,
// takes its own.
TEST_F(KeptRecords, RecordsKeptOnceTheFolderWasGoneStillKnowTheirPhotos) {
  TempDir dir;
  const std::string a = dir.file("IMG_0001.JPG"), b = dir.file("IMG_0002.JPG");
  test::put(a, "card A, first photo");
  test::put(b, "card A, second photo, longer");
  const std::string pulled = dir.path() + "_pulled";
  {
    ProgramRun run(dir.path());
    fs::rename(dir.path(), pulled);  // the card is pulled out
    run.rate(a, 5);
    run.rate(b, 4);
    run.save();
    ASSERT_TRUE(run.app->save_failed);
    run.close();
  }
  ASSERT_EQ(recovery_files(), 1u);
  fs::create_directory(dir.path());
  test::put(a, "card B, another shot");
  test::put(b, "card B, another shot too");
  {
    ProgramRun run(dir.path());
    EXPECT_EQ(stars(*run.app, a), 0);
    EXPECT_EQ(stars(*run.app, b), 0);
    EXPECT_TRUE(kept_for_another_folder(*run.app)) << note_of(*run.app);
    run.close();
  }
  fs::remove_all(dir.path());
  fs::rename(pulled, dir.path());
  ProgramRun run(dir.path());
  EXPECT_EQ(stars(*run.app, a), 5);
  EXPECT_EQ(stars(*run.app, b), 4);
}

void set_mtime(const std::string& path, time_t seconds) {
  const timespec t[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

// Two running copies of the program close one folder on a full disk, each
// having decided for one photo (or both for the same): each recovery file
// adds only what it decided, and of two decisions for one photo the newer
// keep wins, whichever file was written first.
TEST_F(KeptRecords, TwoRecoveryFilesOfOneFolderEachAddWhatTheyDecided) {
  const struct Case {
    const char* name;
    bool same_photo;    // the second copy rates IMG_0001 2 rather than IMG_0002 4
    bool first_newer;   // the first copy's file is the newer keep
    uint8_t a, b;       // the ratings the next open shows
    size_t taken;       // photos whose kept decisions were taken in
  } cases[] = {
      {"each its own photo, the first file older", false, false, 5, 4, 2},
      {"each its own photo, the first file newer", false, true, 5, 4, 2},
      {"the same photo, the first file older", true, false, 2, 1, 1},
      {"the same photo, the first file newer", true, true, 5, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_recovery();
    TempDir dir;
    const std::string a = dir.file("IMG_0001.JPG"), b = dir.file("IMG_0002.JPG"), third = dir.file("IMG_0003.JPG");
    test::put(a, "first photo");
    test::put(b, "second photo, longer");
    test::put(third, "third photo, the longest of all");
    {
      ProgramRun run(dir.path());
      for (const std::string& p : {a, b, third}) run.rate(p, 1);
      run.close();
    }
    ProgramRun first(dir.path()), second(dir.path());
    test::BlockedWrites disk;
    disk.block(dir.path());
    first.rate(a, 5);
    first.save();
    first.close();
    ASSERT_EQ(recovery_files(), 1u);
    const std::string first_file = read_all_kept_records().at(0).file;
    c.same_photo ? second.rate(a, 2) : second.rate(b, 4);
    second.save();
    second.close();
    ASSERT_EQ(recovery_files(), 2u);
    disk.let_all_go();
    for (const vt::KeptRecords& kept : read_all_kept_records())
      set_mtime(kept.file, (kept.file == first_file) == c.first_newer ? 2000 : 1000);

    ProgramRun run(dir.path());
    EXPECT_EQ(stars(*run.app, a), c.a);
    EXPECT_EQ(stars(*run.app, b), c.b);
    EXPECT_EQ(stars(*run.app, third), 1);
    EXPECT_EQ(run.app->recovery_notes.taken, c.taken) << note_of(*run.app);
    EXPECT_EQ(run.app->recovery_notes.gave_way, 0u) << note_of(*run.app);
    EXPECT_FALSE(kept_for_another_folder(*run.app)) << note_of(*run.app);
    run.save();
    EXPECT_EQ(recovery_files(), 0u);
    EXPECT_EQ(stars_in_json(dir.path(), "IMG_0001.JPG"), c.a);
    EXPECT_EQ(stars_in_json(dir.path(), "IMG_0002.JPG"), c.b);
  }
}

// Where times are coarse (support/coarse_times.h), five same-size photos a
// second apart fall within each other's 2 s. Once kept aside, IMG_0001 and
// IMG_0002 swap names outside the program: neither takes the other's
// decisions, which stay aside, and the status bar counts only photos that had
// something kept.
TEST_F(KeptRecords, UnderCoarseTimesASameSizePhotoSwappedIntoANameTakesNothing) {
  const struct Case {
    const char* name;
    std::vector<uint8_t> rated;  // IMG_0001 … IMG_0005 with the disk full; 0: left as it was
    bool rated_elsewhere;        // another writer rates IMG_0004 2 meanwhile
    std::vector<uint8_t> shown;  // the ratings the next open shows
    size_t taken, stay_aside;    // photos taken in and staying aside; none gives way
  } cases[] = {
      {"both swapped photos rated", {5, 4, 3, 0, 0}, false, {0, 0, 3, 0, 0}, 1, 2},
      {"one swapped photo rated, another rated elsewhere meanwhile", {5, 0, 3, 0, 0}, true, {0, 0, 3, 2, 0}, 1, 1},
  };
  const test::CoarseTimes coarse;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_recovery();
    TempDir dir;
    std::vector<std::string> photos;
    for (int i = 1; i <= 5; ++i) {
      photos.push_back(dir.file("IMG_000" + std::to_string(i) + ".CR2"));
      test::put(photos.back(), "body " + std::to_string(i) + std::string(4096, 'r'));
      set_mtime(photos.back(), 1'700'000'000 + i);
    }
    {
      ProgramRun run(dir.path());
      test::BlockedWrites disk;
      disk.block(dir.path());
      for (size_t i = 0; i < photos.size(); ++i)
        if (c.rated[i]) run.rate(photos[i], c.rated[i]);
      run.save();
      run.close();
    }
    ASSERT_EQ(recovery_files(), 1u);
    fs::rename(photos[0], dir.file("swap"));
    fs::rename(photos[1], photos[0]);
    fs::rename(dir.file("swap"), photos[1]);
    if (c.rated_elsewhere) write_entries(dir.path(), [&](MetaMap& m) { m[photos[3]].stars = 2; });
    ProgramRun run(dir.path());
    for (size_t i = 0; i < photos.size(); ++i) EXPECT_EQ(stars(*run.app, photos[i]), c.shown[i]) << photos[i];
    const RecoveryNotes& notes = run.app->recovery_notes;
    EXPECT_EQ(notes.taken, c.taken) << note_of(*run.app);
    EXPECT_EQ(notes.stay_aside, c.stay_aside) << note_of(*run.app);
    EXPECT_EQ(notes.gave_way, 0u) << note_of(*run.app);
    EXPECT_FALSE(kept_for_another_folder(*run.app)) << note_of(*run.app);
    run.save();
    EXPECT_EQ(recovery_files(), 1u);  // what the swapped photos had kept stays aside
  }
}

}  // namespace
}  // namespace vt
