#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "frame/app_creator.h"
#include "state/app_state.h"
#include "state/folder_open.h"
#include "sidecars/sidecar_writer.h"
#include "state/sidecar_save.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_lock.h"
#include "support/blocked_writes.h"
#include "support/open_wait.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "transfer/carried_records.h"

namespace vt {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

std::optional<uint8_t> stars_in_json(const std::string& folder, const std::string& photo) {
  const MetaMap m = load_sidecar_json(folder);
  auto it = m.find(photo);
  return it == m.end() ? std::nullopt : std::optional<uint8_t>(it->second.stars);
}

bool rating_in_xmp(const std::string& xmp, int stars) {
  const auto text = test::get(xmp);
  return text && text->find("xmp:Rating=\"" + std::to_string(stars) + "\"") != std::string::npos;
}

// A folder of photos opened as the program does, with a rating helper.
struct Shoot {
  TempDir dir;
  AppState app;
  explicit Shoot(std::initializer_list<const char*> names) {
    for (const char* n : names) test::put(dir.file(n), "");
    test::open_folder_now(app, dir.path());
  }
  void rate(const char* name, uint8_t stars) {
    app.metas[dir.file(name)].stars = stars;
    app.sidecar_dirty = app.xmp_dirty = true;
  }
};

SidecarChanges rating(uint64_t serial, const std::string& photo, uint8_t stars) {
  SidecarChanges c;
  c.serial = serial;
  c.write = c.xmp = true;
  ImageMeta m;
  m.stars = stars;
  c.metas.emplace_back(photo, m);
  return c;
}

SidecarChanges folder_of(uint64_t serial, const TempDir& dir, std::vector<std::string> files) {
  SidecarChanges c;
  c.serial = serial;
  c.reset = SidecarRecords{dir.path(), folder_id(dir.path()), std::move(files), {}, {}, {}, {}, std::nullopt, {}, {}};
  return c;
}

// Collects the writer's outcomes until the one for `serial` (5 s at most).
std::vector<SidecarOutcome> outcomes_until(Receiver<SidecarOutcome>& rx, uint64_t serial) {
  std::vector<SidecarOutcome> got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline && (got.empty() || got.back().serial < serial)) {
    if (auto o = rx.try_recv())
      got.push_back(std::move(*o));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return got;
}

TEST(SidecarWriter, SavesWaitingTogetherAreMergedInOrder) {
  TempDir a, b;
  for (const TempDir* d : {&a, &b}) test::put(d->file("x.jpg"), "");
  auto [tx, rx] = channel<SidecarChanges>();
  auto [out_tx, out_rx] = channel<SidecarOutcome>();
  // Everything waits before the writer starts: the saves of one folder become
  // one write with the last value, and a folder change is never merged over.
  tx.send(folder_of(1, a, {a.file("x.jpg")}));
  tx.send(rating(2, a.file("x.jpg"), 2));
  tx.send(rating(3, a.file("x.jpg"), 4));
  tx.send(folder_of(4, b, {b.file("x.jpg")}));
  tx.send(rating(5, b.file("x.jpg"), 1));
  std::thread writer(sidecar_writer, std::move(rx), std::move(out_tx));

  const std::vector<SidecarOutcome> got = outcomes_until(out_rx, 5);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].serial, 3u);
  EXPECT_EQ(got[1].serial, 5u);
  EXPECT_TRUE(got[0].wrote && got[0].xmp && !got[0].error);
  EXPECT_EQ(stars_in_json(a.path(), a.file("x.jpg")), 4);
  EXPECT_TRUE(rating_in_xmp(a.file("x.xmp"), 4));
  EXPECT_EQ(stars_in_json(b.path(), b.file("x.jpg")), 1);
  EXPECT_EQ(stars_in_json(b.path(), a.file("x.jpg")), std::nullopt);  // nothing of a reached b

  // A save that changes nothing but the JSON leaves the XMP sidecars alone.
  SidecarChanges json_only = rating(6, b.file("x.jpg"), 3);
  json_only.xmp = false;
  tx.send(std::move(json_only));
  ASSERT_EQ(outcomes_until(out_rx, 6).size(), 1u);
  EXPECT_EQ(stars_in_json(b.path(), b.file("x.jpg")), 3);
  EXPECT_TRUE(rating_in_xmp(b.file("x.xmp"), 1));

  { auto end = std::move(tx); }  // the GUI's end gone: the writer ends
  writer.join();
}

TEST(SidecarWriter, SaveReturnsBeforeTheFilesAreWrittenAndFlushWaits) {
  Shoot s({"a.jpg", "b.jpg"});
  s.rate("a.jpg", 3);
  {
    // While another writer holds the lock, the save still returns at once.
    std::lock_guard busy(sidecar_lock());
    save_sidecars(s.app);
    EXPECT_FALSE(s.app.sidecar_dirty);
    EXPECT_FALSE(s.app.xmp_dirty);
    s.rate("b.jpg", 5);  // a second save while the first one waits
    s.app.last_save = Clock::now() - std::chrono::seconds(1);
    save_sidecars(s.app);
    EXPECT_FALSE(test::exists(s.dir.file(".vantelle.json")));
  }
  flush_sidecars(s.app);
  EXPECT_EQ(stars_in_json(s.dir.path(), s.dir.file("a.jpg")), 3);
  EXPECT_EQ(stars_in_json(s.dir.path(), s.dir.file("b.jpg")), 5);
  EXPECT_TRUE(rating_in_xmp(s.dir.file("a.xmp"), 3));
  EXPECT_TRUE(rating_in_xmp(s.dir.file("b.xmp"), 5));
  EXPECT_FALSE(s.app.sidecar_error);
}

TEST(SidecarWriter, ChangesOfEveryKindReachTheFiles) {
  Shoot s({"a.jpg", "b.jpg", "c.jpg"});
  s.rate("a.jpg", 2);
  s.rate("b.jpg", 4);
  flush_sidecars(s.app);
  // A record removed, a develop value and a crop added, a photo gone from the list.
  s.app.metas.erase(s.dir.file("a.jpg"));
  s.app.develop[s.dir.file("b.jpg")].contrast = 20.0f;
  s.app.crops[s.dir.file("c.jpg")] = CropRect{0.1f, 0.1f, 0.9f, 0.9f};
  s.app.files.erase(s.app.files.begin() + 1);  // b.jpg moved away by a file job
  s.app.metas.erase(s.dir.file("b.jpg"));
  s.app.sidecar_dirty = s.app.xmp_dirty = true;
  flush_sidecars(s.app);
  EXPECT_FALSE(test::exists(s.dir.file("a.xmp")));
  EXPECT_FALSE(test::exists(s.dir.file(".vantelle.json")));  // no record with content left
  EXPECT_TRUE(rating_in_xmp(s.dir.file("b.xmp"), 4));        // no longer in the list: not touched
  const auto c = test::get(s.dir.file("c.xmp"));
  ASSERT_TRUE(c);
  EXPECT_NE(c->find("crs:CropLeft=\"0.100000\""), std::string::npos);
}

// A copy into the open folder writes its photos' records there before they
// take their names, and the window hears of each photo only from its message:
// the window's saves in between keep those records, so a kill there loses none.
TEST(SidecarWriter, RecordsACopyWroteAheadIntoTheOpenFolderOutliveTheWindowsSaves) {
  Shoot s({"a.jpg", "b.jpg"});
  s.rate("a.jpg", 2);
  s.rate("b.jpg", 3);
  flush_sidecars(s.app);
  const std::string copy_a = s.dir.file("a (1).jpg"), copy_b = s.dir.file("b (1).jpg");
  ImageMeta carried_a;
  carried_a.stars = 2;
  carried_a.tagged = true;
  ImageMeta carried_b;
  carried_b.stars = 3;
  CarriedRecords carried{s.dir.path(), {}};
  ASSERT_FALSE(advance_records(carried, {AheadRecord{copy_a, carried_a, {}}, AheadRecord{copy_b, carried_b, {}}}));

  // The window rates, twice, before any message: its edits and both records stand.
  s.rate("a.jpg", 4);
  flush_sidecars(s.app);
  s.rate("b.jpg", 1);
  flush_sidecars(s.app);
  MetaMap m = load_sidecar_json(s.dir.path());
  EXPECT_EQ(m[s.dir.file("a.jpg")].stars, 4);
  EXPECT_EQ(m[s.dir.file("b.jpg")].stars, 1);
  EXPECT_EQ(m[copy_a], carried_a);
  EXPECT_EQ(m[copy_b], carried_b);

  // a's copy arrives and the window takes its record in, then changes it; b's
  // copy never takes its name, and the job gives the entry its former state.
  record_taken(carried, copy_a);
  ASSERT_FALSE(settle_records(carried));
  s.app.metas[copy_a] = carried_a;
  s.rate("a (1).jpg", 5);
  flush_sidecars(s.app);
  m = load_sidecar_json(s.dir.path());
  EXPECT_EQ(m[copy_a].stars, 5);
  EXPECT_FALSE(m.count(copy_b));

  // What the window lets go of goes from the file, whoever wrote the file last.
  CarriedRecords other{s.dir.path(), {}};
  ImageMeta elsewhere;
  elsewhere.stars = 1;
  ASSERT_FALSE(advance_records(other, {AheadRecord{s.dir.file("c.jpg"), elsewhere, {}}}));
  s.app.metas.erase(s.dir.file("b.jpg"));  // moved away by a file job
  s.app.files.erase(s.app.files.begin() + 1);
  s.app.sidecar_dirty = true;
  flush_sidecars(s.app);
  m = load_sidecar_json(s.dir.path());
  EXPECT_FALSE(m.count(s.dir.file("b.jpg")));
  EXPECT_EQ(m[s.dir.file("c.jpg")].stars, 1);
  EXPECT_EQ(m[s.dir.file("a.jpg")].stars, 4);
}

TEST(SidecarWriter, ErrorReachesTheStatusBarWithoutWaiting) {
  Shoot s({"a.jpg"});
  test::BlockedWrites disk;
  disk.block(s.dir.file(".vantelle.json"));  // the JSON cannot be written
  s.rate("a.jpg", 1);
  save_sidecars(s.app);
  // The frame loop takes the outcome in; until then it asks for frames.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (sidecar_step(s.app).kind != RepaintPlan::Kind::Idle && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(s.app.sidecar_error);
  EXPECT_NE(s.app.sidecar_error->find(".vantelle.json"), std::string::npos) << *s.app.sidecar_error;
  EXPECT_TRUE(rating_in_xmp(s.dir.file("a.xmp"), 1));  // the rest was written
  EXPECT_TRUE(s.app.sidecar_dirty);                 // what failed stays due

  disk.let_all_go();
  s.rate("a.jpg", 2);
  flush_sidecars(s.app);
  EXPECT_FALSE(s.app.sidecar_error);
  EXPECT_EQ(sidecar_step(s.app).kind, RepaintPlan::Kind::Idle);
}

TEST(SidecarWriter, ExitWaitsForTheWriter) {
  TempDir dir;
  test::put(dir.file("a.jpg"), "");
  {
    AppState app;
    test::open_folder_now(app, dir.path());
    app.metas[dir.file("a.jpg")].stars = 4;
    app.sidecar_dirty = app.xmp_dirty = true;
    on_exit(app);
  }
  EXPECT_EQ(stars_in_json(dir.path(), dir.file("a.jpg")), 4);
  EXPECT_TRUE(rating_in_xmp(dir.file("a.xmp"), 4));
}

TEST(SidecarWriter, NothingGoesIntoAFolderThatReplacedTheOpenedOne) {
  Shoot s({"a.jpg"});
  s.rate("a.jpg", 2);
  flush_sidecars(s.app);
  const std::string moved = s.dir.path() + "_moved";
  fs::rename(s.dir.path(), moved);
  fs::create_directory(s.dir.path());  // another folder at the same path
  test::put(s.dir.file("other.jpg"), "");

  s.rate("a.jpg", 5);
  flush_sidecars(s.app);
  EXPECT_EQ(fs::directory_iterator(s.dir.path())->path().filename(), "other.jpg");  // nothing written
  EXPECT_EQ(std::distance(fs::directory_iterator(s.dir.path()), fs::directory_iterator()), 1);
  EXPECT_EQ(stars_in_json(moved, moved + "/a.jpg"), 2);  // the moved folder keeps its last save
  ASSERT_TRUE(s.app.sidecar_error);
  EXPECT_NE(s.app.sidecar_error->find("introuvable ou remplacé"), std::string::npos) << *s.app.sidecar_error;
  EXPECT_TRUE(s.app.sidecar_dirty);  // kept for a later try
  EXPECT_TRUE(s.app.xmp_dirty);
  EXPECT_EQ(s.app.metas[s.dir.file("a.jpg")].stars, 5);

  // The same folder back at its path: the edit is written and the error goes.
  fs::remove_all(s.dir.path());
  fs::rename(moved, s.dir.path());
  flush_sidecars(s.app);
  EXPECT_FALSE(s.app.sidecar_error);
  EXPECT_EQ(stars_in_json(s.dir.path(), s.dir.file("a.jpg")), 5);
  EXPECT_TRUE(rating_in_xmp(s.dir.file("a.xmp"), 5));

  // Gone for good: opening another folder ends the error and the retries.
  fs::rename(s.dir.path(), moved);
  s.rate("a.jpg", 1);
  flush_sidecars(s.app);
  EXPECT_TRUE(s.app.sidecar_error);
  TempDir next;
  open_folder(s.app, next.path());
  EXPECT_FALSE(s.app.sidecar_error);
  EXPECT_FALSE(s.app.sidecar_dirty);
  EXPECT_FALSE(test::exists(s.dir.path()));
  test::wait_folder_reads_ended();  // before `next` goes
  fs::rename(moved, s.dir.path());  // for the clean-up
}

}  // namespace
}  // namespace vt
