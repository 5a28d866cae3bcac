// A save that cannot write (a full or read-only disk) loses nothing: what it had
// to write stays due and is tried again by itself, at a folder change and at
// close; what the close still cannot write is kept in the app-data folder and
// taken in by the folder's next open. Develop changes are saved on the same
// throttle as every other decision.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "frame/app_creator.h"
#include "state/app_state.h"
#include "state/sidecar_recovery.h"
#include "support/kept_records.h"
#include "state/sidecar_save.h"
#include "support/blocked_writes.h"
#include "sidecars/sidecar_json.h"
#include "support/open_wait.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "state/develop_edits.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
namespace fs = std::filesystem;

// Recovery files go to a folder of this run, never the user's. Set before
// main, while no thread can read the environment.
const TempDir kDataHome;  // removed at exit
const bool kDataHomeSet = ::setenv("XDG_DATA_HOME", kDataHome.path().c_str(), 1) == 0;

std::optional<uint8_t> stars_in_json(const std::string& folder, const std::string& photo) {
  const MetaMap m = load_sidecar_json(folder);
  const auto it = m.find(photo);
  return it == m.end() ? std::nullopt : std::optional<uint8_t>(it->second.stars);
}

bool xmp_has(const std::string& xmp, const std::string& attribute) {
  const auto text = test::get(xmp);
  return text && text->find(attribute) != std::string::npos;
}

// A folder of photos; each run of the program is a fresh state, on a clock the
// test moves, that opens it and ends with the window's close.
struct Shoot {
  TempDir dir;
  test::TestClock clock;
  std::unique_ptr<AppState> app;
  explicit Shoot(std::initializer_list<const char*> names) {
    for (const char* n : names) test::put(dir.file(n), "");
    start();
  }
  void start() {
    app = std::make_unique<AppState>();
    clock.drive(*app);
    test::open_folder_now(*app, dir.path());
    app->last_save = app->clock();
  }
  void close() {
    on_exit(*app);
    app.reset();
  }
  std::string at(const char* name) const { return dir.file(name); }
  void rate(const char* name, uint8_t stars) {
    app->metas[at(name)].stars = stars;
    app->sidecar_dirty = app->xmp_dirty = true;
  }
  void save() {
    save_sidecars(*app);
    flush_sidecars(*app);
  }
};

TEST(SaveRetry, AFailedSaveStaysDueAndIsTriedAgainWithoutAnEdit) {
  Shoot s({"a.jpg", "b.jpg"});
  test::BlockedWrites disk;
  disk.block(s.dir.path());  // every file of the folder: the disk is full
  const Instant t0 = s.app->clock();
  s.rate("a.jpg", 3);
  s.save();
  ASSERT_TRUE(s.app->sidecar_error);
  EXPECT_NE(s.app->sidecar_error->find("disque plein"), std::string::npos) << *s.app->sidecar_error;
  EXPECT_TRUE(s.app->sidecar_dirty);
  EXPECT_TRUE(s.app->xmp_dirty);
  EXPECT_FALSE(stars_in_json(s.dir.path(), s.at("a.jpg")));

  // Tried again by itself, but not twice a second while the disk stays full.
  struct Probe {
    Clock::duration after;
    bool due;
  };
  for (const Probe& p : {Probe{600ms, false}, Probe{3s, false}, Probe{3s + 1ns, true}})
    EXPECT_EQ(sidecar_save_due(*s.app, false, t0 + p.after), p.due) << p.after.count();
  EXPECT_EQ(sidecar_save_wake(*s.app, false, t0 + 1s), RepaintPlan::after(2001));

  disk.let_all_go();
  s.clock.advance(3s + 1ms);
  ASSERT_TRUE(sidecar_save_due(*s.app, false, s.app->clock()));
  s.save();
  EXPECT_FALSE(s.app->sidecar_error);
  EXPECT_FALSE(s.app->sidecar_dirty);
  EXPECT_FALSE(s.app->xmp_dirty);
  EXPECT_EQ(stars_in_json(s.dir.path(), s.at("a.jpg")), 3);
  EXPECT_TRUE(xmp_has(s.dir.file("a.xmp"), "xmp:Rating=\"3\""));

  // Back on the half-second throttle.
  s.rate("b.jpg", 4);
  EXPECT_TRUE(sidecar_save_due(*s.app, false, s.app->clock() + 501ms));
}

TEST(SaveRetry, TheCloseWritesWhatFailedOnceThereIsRoomAgain) {
  Shoot s({"a.jpg", "b.jpg"});
  {
    test::BlockedWrites disk;
    disk.block(s.dir.path());
    s.rate("a.jpg", 2);
    s.save();
    s.rate("b.jpg", 5);
    s.save();
    EXPECT_TRUE(s.app->sidecar_error);
  }  // room again
  s.close();
  EXPECT_EQ(stars_in_json(s.dir.path(), s.at("a.jpg")), 2);
  EXPECT_EQ(stars_in_json(s.dir.path(), s.at("b.jpg")), 5);
  EXPECT_TRUE(xmp_has(s.dir.file("a.xmp"), "xmp:Rating=\"2\""));
  EXPECT_TRUE(xmp_has(s.dir.file("b.xmp"), "xmp:Rating=\"5\""));
  EXPECT_FALSE(test::exists(*recovery_file_path(s.dir.path())));
}

TEST(SaveRetry, WhatTheCloseCannotWriteIsTakenInAtTheNextOpen) {
  Shoot s({"a.jpg", "b.jpg", "c.jpg"});
  s.rate("a.jpg", 1);
  s.rate("b.jpg", 3);
  s.save();
  {
    test::BlockedWrites disk;
    disk.block(s.dir.path());
    s.rate("a.jpg", 4);
    s.rate("b.jpg", 0);  // cleared: it must not come back from the old sidecars
    s.app->develop[s.at("c.jpg")].brightness = 0.75f;
    s.app->crops[s.at("c.jpg")] = CropRect{0.1f, 0.0f, 1.0f, 1.0f};
    s.save();
    s.close();
    EXPECT_TRUE(test::exists(*recovery_file_path(s.dir.path())));
    EXPECT_EQ(stars_in_json(s.dir.path(), s.at("a.jpg")), 1);
  }

  s.start();  // the next run, with room on the disk
  EXPECT_EQ(s.app->metas[s.at("a.jpg")].stars, 4);
  EXPECT_FALSE(s.app->metas.count(s.at("b.jpg")));
  EXPECT_EQ(s.app->develop[s.at("c.jpg")].brightness, 0.75f);
  EXPECT_EQ(s.app->crops[s.at("c.jpg")].left, 0.1f);
  RecoveryNotes taken;
  taken.taken = 3;
  EXPECT_EQ(s.app->recovery_notes, taken);
  EXPECT_TRUE(s.app->sidecar_dirty);
  s.save();
  EXPECT_EQ(stars_in_json(s.dir.path(), s.at("a.jpg")), 4);
  EXPECT_FALSE(stars_in_json(s.dir.path(), s.at("b.jpg")));
  EXPECT_TRUE(xmp_has(s.dir.file("a.xmp"), "xmp:Rating=\"4\""));
  EXPECT_FALSE(test::exists(s.dir.file("b.xmp")));
  EXPECT_TRUE(xmp_has(s.dir.file("c.xmp"), "crs:Exposure2012=\"+0.75\""));
  EXPECT_FALSE(test::exists(*recovery_file_path(s.dir.path())));

  // Taken in once: the next run has nothing to say.
  s.close();
  s.start();
  EXPECT_EQ(s.app->recovery_notes, RecoveryNotes{});
  EXPECT_EQ(s.app->metas[s.at("a.jpg")].stars, 4);
}

void set_mtime(const std::string& path, int64_t ns) {
  const timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  const timespec times[2] = {t, t};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Between the failed close and the next open another program wrote the
// folder's sidecars: for each photo, what was written there since wins.
TEST(SaveRetry, TheRecordWrittenLastWins) {
  TempDir dir;
  for (const char* n : {"a.jpg", "b.jpg"}) test::put(dir.file(n), "");
  ImageMeta four;
  four.stars = 4;
  AdjustParams bright;
  bright.brightness = 0.5f;
  const std::vector<std::string> files = {dir.file("a.jpg"), dir.file("b.jpg")};
  const std::string packet = "<x:xmpmeta x:xmptk=\"vantelle\"><rdf:Description xmp:Rating=\"2\"/></x:xmpmeta>";
  test::put(dir.file("a.xmp"), packet);  // a's stood there before
  ASSERT_FALSE(test::keep_records_aside(dir.path(), folder_id(dir.path()), files, {{dir.file("a.jpg"), four}, {dir.file("b.jpg"), four}},
                                  {{dir.file("a.jpg"), bright}, {dir.file("b.jpg"), bright}}, {}));
  const int64_t kept_at = entry_stamp(*recovery_file_path(dir.path()))->mtime_ns;
  // Later: the JSON sidecar (2 stars each) and b's XMP sidecar (no develop).
  test::put(dir.file(".vantelle.json"),
            R"({"entries": {"a.jpg": {"stars": 2}, "b.jpg": {"stars": 2}}})");
  set_mtime(dir.file(".vantelle.json"), kept_at + 1000000000);
  test::put(dir.file("b.xmp"), packet);
  set_mtime(dir.file("b.xmp"), kept_at + 1000000000);

  AppState app;
  test::open_folder_now(app, dir.path());
  EXPECT_EQ(app.metas[dir.file("a.jpg")].stars, 2);
  EXPECT_EQ(app.metas[dir.file("b.jpg")].stars, 2);
  EXPECT_EQ(app.develop[dir.file("a.jpg")].brightness, 0.5f);
  EXPECT_FALSE(app.develop.count(dir.file("b.jpg")));
  RecoveryNotes notes;  // a's develop value taken in; both records, and b's develop value, gave way
  notes.taken = 1;
  notes.gave_way = 2;
  EXPECT_EQ(app.recovery_notes, notes);
  fs::remove(*recovery_file_path(dir.path()));  // not saved here: named at every later open of this run otherwise
}

TEST(SaveRetry, AFolderChangeKeepsAsideWhatItCannotWrite) {
  Shoot s({"a.jpg"});
  TempDir other;
  {
    test::BlockedWrites disk;
    disk.block(s.dir.path());
    s.rate("a.jpg", 5);
    s.save();
    test::open_folder_now(*s.app, other.path());  // tried once more on the way, in vain
  }
  EXPECT_FALSE(s.app->sidecar_error);
  const std::string name = fs::path(s.dir.path()).filename();
  RecoveryNotes kept;
  kept.kept_aside = name;
  EXPECT_EQ(s.app->recovery_notes, kept);
  EXPECT_FALSE(stars_in_json(s.dir.path(), s.at("a.jpg")));

  test::open_folder_now(*s.app, s.dir.path());
  EXPECT_EQ(s.app->metas[s.at("a.jpg")].stars, 5);
  s.close();
  EXPECT_EQ(stars_in_json(s.dir.path(), s.at("a.jpg")), 5);
}

// The records of a folder never land on another one that took its path.
TEST(SaveRetry, AnotherFolderAtThePathTakesNothing) {
  TempDir dir;
  test::put(dir.file("a.jpg"), "");
  ImageMeta rejected;
  rejected.reject = true;
  ASSERT_FALSE(test::keep_records_aside(dir.path(), folder_id(dir.path()), {dir.file("a.jpg")}, {{dir.file("a.jpg"), rejected}}, {}, {}));
  const std::string moved = dir.path() + "_moved";
  fs::rename(dir.path(), moved);
  fs::create_directory(dir.path());
  test::put(dir.file("a.jpg"), "another shoot's photo");
  AppState app;
  test::open_folder_now(app, dir.path());
  EXPECT_FALSE(app.metas.count(dir.file("a.jpg")));
  // Not silently: the file that holds them is named.
  EXPECT_EQ(app.recovery_notes.files_left,
            (std::vector<RecoveryFileLeft>{
                {false, fs::path(dir.path()).filename(), *recovery_file_path(dir.path())}}));
  fs::remove_all(moved);
  fs::remove(*recovery_file_path(dir.path()));  // named at every later open of this run otherwise
}

TEST(DevelopSave, ADevelopChangeIsWrittenOnTheThrottleOnceTheSliderIsLetGo) {
  Shoot s({"a.jpg"});
  const Instant t0 = s.app->clock();
  AdjustParams w;
  w.brightness = 0.5f;
  store_develop_change(*s.app, s.at("a.jpg"), w);
  EXPECT_FALSE(s.app->sidecar_dirty);
  EXPECT_FALSE(sidecar_save_due(*s.app, true, t0 + 2s));  // still being dragged
  EXPECT_FALSE(sidecar_save_due(*s.app, false, t0 + 500ms));
  EXPECT_TRUE(sidecar_save_due(*s.app, false, t0 + 501ms));
  EXPECT_EQ(sidecar_save_wake(*s.app, false, t0 + 200ms), RepaintPlan::after(301));
  s.save();
  EXPECT_TRUE(xmp_has(s.dir.file("a.xmp"), "crs:Exposure2012=\"+0.50\""));
  EXPECT_FALSE(test::exists(s.dir.file(".vantelle.json")));
}

// What the status bar says of a failed save: each file once, and a folder that
// cannot be written as such, not through a temporary name.
TEST(SaveMessages, EachFailedFileOnceAndAReadOnlyFolderAsSuch) {
  Shoot s({"a.jpg"});
  {
    test::BlockedWrites disk;
    disk.block(s.dir.file(".vantelle.json"));  // written twice by the save: before and after the XMP sidecar
    s.rate("a.jpg", 2);
    s.save();
    EXPECT_EQ(s.app->sidecar_error, "Impossible d’écrire « .vantelle.json » : disque plein");
    EXPECT_TRUE(xmp_has(s.dir.file("a.xmp"), "xmp:Rating=\"2\""));
  }
  s.save();
  EXPECT_FALSE(s.app->sidecar_error);

  // A save cut short left a.xmp stale; the folder, read-only now, is opened.
  {
    test::BlockedWrites disk;
    disk.block(s.dir.file("a.xmp"));
    s.rate("a.jpg", 3);
    s.save();
  }
  s.app.reset();  // killed
  test::BlockedWrites disk;
  disk.block(s.dir.path(), EROFS, test::WriteStep::Create);
  s.start();
  flush_sidecars(*s.app);
  const std::string name = fs::path(s.dir.path()).filename();
  ASSERT_TRUE(s.app->sidecar_error);
  EXPECT_TRUE(s.app->sidecar_error->starts_with("Impossible d’écrire dans le dossier « " + name +
                                                " » : disque en lecture seule"))
      << *s.app->sidecar_error;
  EXPECT_EQ(s.app->sidecar_error->find("vantelle-tmp"), std::string::npos) << *s.app->sidecar_error;
}

}  // namespace
}  // namespace vt
