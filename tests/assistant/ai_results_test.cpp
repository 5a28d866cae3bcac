// Results of the AI worker landing on the photos, in memory and in the
// sidecars, and the journal they keep.
#include <gtest/gtest.h>

#include <mutex>

#include "ai/burst_pick.h"
#include "support/ai_ui_fixture.h"
#include "support/twin_folders.h"
#include "state/sidecar_save.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_lock.h"

namespace vt {
namespace {

using namespace std::chrono_literals;

// Wraps a Rating in an AiResult for the given path, job id 1 unless another is given, with the two
// strings after the path fixed.
AiResult result(std::string path, AiResultKind::Rating r, uint64_t id = 1) {
  return AiResult{id, std::move(path), "p", "a", {r}};
}

// Four photo paths in a temporary folder that is open, with all of them visible and the first one
// current.
struct OpenFolder {
  test::TempDir dir{"results"};
  AppState app;
  OpenFolder() {
    app.folder = dir.path.string();
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) app.files.push_back(dir.file(n));
    app.visible = app.files;
    app.current = 0;
  }
  const std::string& photo(size_t i) const { return app.files[i]; }
  // operator[] creates a default record when none exists, so the tests that check for the absence
  // of a record use metas.count instead.
  ImageMeta& meta(size_t i) { return app.metas[photo(i)]; }
};

// Each case is stars before, overall, and stars after: an unrated photo takes stars from overall,
// so 7 gives 5, 0 gives 0 and 3 gives 3, while a photo already at 2 stars keeps 2 although overall
// is 4.
TEST(AiResults, RatingGivesStarsOnlyToUnratedPhotos) {
  struct Case {
    uint8_t stars_before, overall, stars_after;
  } cases[] = {{0, 7, 5}, {0, 0, 0}, {0, 3, 3}, {2, 4, 2}};
  for (const Case& c : cases) {
    // A fresh folder for each case, so no record carries over from the case before.
    OpenFolder f;
    if (c.stars_before) f.meta(0).stars = c.stars_before;
    apply_ai_result(f.app, result(f.photo(0), {"Belle lumière", 6, 8, c.overall}));
    const ImageMeta& m = f.meta(0);
    EXPECT_EQ(m.stars, c.stars_after) << int(c.stars_before) << " " << int(c.overall);
    EXPECT_EQ(m.ai_rating_artistic, 6);
    EXPECT_EQ(m.ai_rating_technical, 8);
    EXPECT_EQ(m.ai_rating_overall, c.overall);
    EXPECT_EQ(m.ai_rating_comment, "Belle lumière");
    EXPECT_TRUE(f.app.sidecar_dirty && f.app.xmp_dirty);
  }
}

// Rating b.jpg with overall 7 must write the four AI fields in this order and give the unrated
// photo 5 stars, with the record keyed by its file name.
TEST(AiResults, RatingReachesTheFolderSidecarInFieldOrder) {
  OpenFolder f;
  apply_ai_result(f.app, result(f.photo(1), {"Net", 6, 8, 7}));
  flush_sidecars(f.app);
  const std::string json = test::read_file(f.dir.file(".vantelle.json"));
  const size_t art = json.find("\"ai_rating_artistic\": 6"), tech = json.find("\"ai_rating_technical\": 8"),
               overall = json.find("\"ai_rating_overall\": 7"), comment = json.find("\"ai_rating_comment\": \"Net\"");
  ASSERT_NE(art, std::string::npos) << json;
  ASSERT_NE(tech, std::string::npos) << json;
  ASSERT_NE(overall, std::string::npos) << json;
  ASSERT_NE(comment, std::string::npos) << json;
  EXPECT_LT(art, tech);
  EXPECT_LT(tech, overall);
  EXPECT_LT(overall, comment);
  EXPECT_NE(json.find("\"stars\": 5"), std::string::npos) << json;
  EXPECT_NE(json.find("\"b.jpg\""), std::string::npos) << json;
}

// The develop values are clamped: exposure 3.5 becomes brightness 1.0, temperature -250 becomes
// -100, and contrast 12 is kept.
TEST(AiResults, DevelopIsClampedAndReachesTheXmpAtTheNextSave) {
  OpenFolder f;
  AiCorrections c;
  c.Exposure2012 = 3.5f;
  c.Temperature = -250.0f;
  c.Contrast2012 = 12.0f;
  // Both cached develop textures for the photo must be dropped when a develop lands.
  f.app.develop_lo[f.photo(0)] = DevelopTexture{};
  f.app.develop_hi[f.photo(0)] = DevelopTexture{};
  f.app.develop[f.photo(0)].shadows = 40.0f;  // replaced as a whole
  apply_ai_result(f.app, AiResult{1, f.photo(0), "p", "a", {AiResultKind::Develop{c}}});
  const AdjustParams& p = f.app.develop[f.photo(0)];
  EXPECT_EQ(p.brightness, 1.0f);
  EXPECT_EQ(p.temperature, -100.0f);
  EXPECT_EQ(p.contrast, 12.0f);
  EXPECT_EQ(p.shadows, 0.0f);
  EXPECT_FALSE(f.app.develop_lo.count(f.photo(0)));
  EXPECT_FALSE(f.app.develop_hi.count(f.photo(0)));
  EXPECT_TRUE(f.app.xmp_dirty);
  EXPECT_FALSE(f.app.sidecar_dirty);  // the develop alone starts no save
  // The clamped values reach a.xmp, with brightness 1.0 written as "+1.00" and temperature -100 as
  // "3500".
  flush_sidecars(f.app);
  const std::string xmp = test::read_file(f.dir.file("a.xmp"));
  EXPECT_NE(xmp.find("crs:Exposure2012=\"+1.00\""), std::string::npos) << xmp;
  EXPECT_NE(xmp.find("crs:Temperature=\"3500\""), std::string::npos) << xmp;

  // Thirteen zeros change nothing at all.
  f.app.xmp_dirty = false;
  // A Develop built with all its corrections at zero must leave brightness at 1.0 and set no dirty
  // flag.
  apply_ai_result(f.app, AiResult{2, f.photo(0), "p", "a", {AiResultKind::Develop{}}});
  EXPECT_EQ(f.app.develop[f.photo(0)].brightness, 1.0f);
  EXPECT_FALSE(f.app.xmp_dirty);
}

// A description alone sets both dirty flags.
TEST(AiResults, DescriptionAndCombined) {
  OpenFolder f;
  apply_ai_result(f.app, AiResult{1, f.photo(0), "p", "a", {AiResultKind::Description{"Un port."}}});
  EXPECT_EQ(f.meta(0).ai_description, "Un port.");
  EXPECT_TRUE(f.app.sidecar_dirty && f.app.xmp_dirty);

  AiCorrections c;
  c.Vibrance = 150.0f;
  // Combined carries a description, a comment, three ratings and corrections; its last rating, 4,
  // gives the unrated photo 4 stars, and vibrance 150 is clamped to 100.
  apply_ai_result(f.app, AiResult{2, f.photo(2), "p", "a",
                                  {AiResultKind::Combined{"Un quai.", "Doux", 5, 6, 4, c}}});
  const ImageMeta& m = f.meta(2);
  EXPECT_EQ(m.ai_description, "Un quai.");
  EXPECT_EQ(m.ai_rating_comment, "Doux");
  EXPECT_EQ(m.stars, 4);
  EXPECT_EQ(f.app.develop[f.photo(2)].vibrance, 100.0f);
}

// Photos a, b and c are considered with c as the pick, so a and b are rejected while c keeps its
// earlier rejection and comment; d is not considered and gets no record.
TEST(AiResults, BurstRejectsTheOthersConsideredOnly) {
  OpenFolder f;
  f.meta(2).reject = true;             // the pick stays rejected
  f.meta(2).ai_rating_comment = "Déjà";  // and keeps its comment
  // The pick named with a doubled separator is still the same photo.
  std::string best = f.dir.path.string() + "//c.jpg";
  AiResultKind::Burst b{best, {f.photo(0), f.photo(1), f.photo(2)}, "La plus nette (★4)"};
  apply_ai_result(f.app, AiResult{1, best, "p", "a", {b}});
  EXPECT_TRUE(f.meta(0).reject);
  EXPECT_TRUE(f.meta(1).reject);
  EXPECT_TRUE(f.meta(2).reject);
  EXPECT_EQ(f.meta(2).ai_rating_comment, "Déjà");
  EXPECT_FALSE(f.app.metas.count(f.photo(3)));  // beyond the photos considered
  EXPECT_FALSE(f.app.metas.count(best));         // no second record under the other spelling

  // A clean pick: a is rejected, while b stays unrejected and takes the note as its comment.
  OpenFolder g;
  AiResultKind::Burst b2{g.photo(1), {g.photo(0), g.photo(1)}, "Meilleure (★5)"};
  apply_ai_result(g.app, AiResult{1, g.photo(1), "p", "a", {b2}});
  EXPECT_TRUE(g.meta(0).reject);
  EXPECT_FALSE(g.meta(1).reject);
  EXPECT_EQ(g.meta(1).ai_rating_comment, "Meilleure (★5)");
  EXPECT_TRUE(g.app.sidecar_dirty && g.app.xmp_dirty);
}

// The pick the worker makes of each folder's burst, applied: the other shots'
// photos are rejected, never the best's twin.
TEST(AiResults, BurstPickKeepsTheBestsTwin) {
  // For each twin-folder fixture, ai_pick is 1-based into the shots sent and the rejection covers
  // the shots considered; rejections are gathered in the order of files and compared with the
  // fixture's list.
  for (const test::TwinFolder& f : test::twin_folders()) {
    AppState app;
    app.folder = "/f";
    app.files = test::folder_files(f);
    app.visible = app.files;
    const BurstShots shots = burst_shots(test::kept_burst(f));
    const std::string best = shots.sent.at(f.ai_pick - 1);
    apply_ai_result(app, AiResult{1, best, "p", "a", {AiResultKind::Burst{best, shots.considered, "Nette (★4)"}}});
    std::vector<std::string> rejected;
    // operator[] adds default records for untouched photos, and a default record is not rejected,
    // so this does not change the result.
    for (const std::string& p : app.files)
      if (app.metas[p].reject) rejected.push_back(p);
    EXPECT_EQ(rejected, test::in_folder(f.ai_rejects)) << f.label;
    EXPECT_EQ(app.metas[best].ai_rating_comment, "Nette (★4)") << f.label;
  }
}

TEST(AiResults, ErrorLeavesADefaultRecordAndMarksItsLineFailed) {
  OpenFolder f;
  f.app.ai_journal.push_back(AiLogEntry{7, std::nullopt, "10:00:00", "a.jpg", "p", "", false, true});
  apply_ai_result(f.app, AiResult{7, f.photo(0), "", "HTTP 500", {AiResultKind::Error{"HTTP 500"}}});
  ASSERT_TRUE(f.app.metas.count(f.photo(0)));
  EXPECT_EQ(f.meta(0), ImageMeta{});
  EXPECT_FALSE(f.app.ai_journal[0].running);
  EXPECT_TRUE(f.app.ai_journal[0].failed);
}

// Builds a journal line with a fixed time and a fixed fifth field; its fields are positional: id,
// duration, time, name, that fixed field, answer, failed, running.
AiLogEntry snap(uint64_t id, const char* name, const char* answer, bool running,
                std::optional<uint64_t> ms = std::nullopt, bool failed = false) {
  return AiLogEntry{id, ms, "09:05:07", name, "Décris", answer, failed, running};
}

TEST(AiJournal, MergesByJobWhateverTheName) {
  std::vector<AiLogEntry> j;
  merge_journal(j, snap(1, "a.jpg", "", true));
  merge_journal(j, snap(2, "a.jpg", "", true));  // same name, another job
  merge_journal(j, snap(1, "a.jpg", "Un", true));
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0].answer, "Un");
  EXPECT_EQ(j[1].answer, "");
  merge_journal(j, snap(1, "a.jpg", "Un port", false, 1500, false));
  EXPECT_FALSE(j[0].running);
  EXPECT_EQ(j[0].duration_ms, 1500u);
  EXPECT_TRUE(j[1].running);
}

// A result that arrives while the line still shows running closes it; the later final snapshot of
// the same job updates that one line with its answer and 900 ms rather than adding another.
TEST(AiJournal, AResultBeforeTheLastSnapshotLeavesOneLine) {
  OpenFolder f;
  merge_journal(f.app.ai_journal, snap(3, "a.jpg", "Un", true));
  apply_ai_result(f.app, AiResult{3, f.photo(0), "p", "Un port", {AiResultKind::Description{"Un port"}}});
  EXPECT_FALSE(f.app.ai_journal[0].running);
  merge_journal(f.app.ai_journal, snap(3, "a.jpg", "Un port", false, 900));
  ASSERT_EQ(f.app.ai_journal.size(), 1u);
  EXPECT_EQ(f.app.ai_journal[0].answer, "Un port");
  EXPECT_EQ(f.app.ai_journal[0].duration_ms, 900u);
}

// After 305 finished jobs only the newest 300 lines remain, so the first is job 305 - 300 + 1 = 6;
// after clearing, a snapshot of a running job starts a new line.
TEST(AiJournal, KeepsTheNewestLinesAndComesBackAfterClearing) {
  std::vector<AiLogEntry> j;
  for (uint64_t id = 1; id <= 305; ++id) merge_journal(j, snap(id, "a.jpg", "", false, 1));
  ASSERT_EQ(j.size(), 300u);
  EXPECT_EQ(j.front().job_id, 6u);
  EXPECT_EQ(j.back().job_id, 305u);
  j.clear();  // "Effacer" while job 306 streams
  merge_journal(j, snap(306, "a.jpg", "Un po", true));
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].answer, "Un po");
  EXPECT_TRUE(j[0].running);
}

// A result for a photo of a folder that is no longer open goes into that
// folder's own sidecar; the open folder's records stay as they were.
struct ClosedFolder {
  // old_dir holds the photo's folder, which is not open; open_dir is the folder the app has open.
  test::TempDir old_dir{"old"};
  test::TempDir open_dir{"open"};
  AppState app;
  std::string photo = old_dir.file("x.jpg");
  // Seeds the old folder's sidecar with y.jpg at 3 stars, so the tests can check that other
  // records there survive.
  ClosedFolder() {
    MetaMap before;
    before[old_dir.file("y.jpg")].stars = 3;
    EXPECT_FALSE(save_sidecar_json(old_dir.path.string(), before));
    app.folder = open_dir.path.string();
  }
  // Reloads from disk on each call, so tests see what was written rather than memory.
  MetaMap old_records() const { return load_sidecar_json(old_dir.path.string()); }
};

// Both results reach the old folder's sidecar next to y.jpg's 3 stars, with 4 stars taken from
// overall 4; nothing enters the open folder's records and no save of it is started.
TEST(AiResultsElsewhere, LandInThatFoldersSidecar) {
  ClosedFolder f;
  apply_ai_result(f.app, result(f.photo, {"Calme", 4, 5, 4}));
  apply_ai_result(f.app, AiResult{2, f.photo, "p", "a", {AiResultKind::Description{"Un lac."}}});
  MetaMap records = f.old_records();
  EXPECT_EQ(records[f.old_dir.file("y.jpg")].stars, 3);
  const ImageMeta& m = records[f.photo];
  EXPECT_EQ(m.stars, 4);
  EXPECT_EQ(m.ai_rating_comment, "Calme");
  EXPECT_EQ(m.ai_description, "Un lac.");
  EXPECT_TRUE(f.app.metas.empty());
  EXPECT_FALSE(f.app.sidecar_dirty);
}

// A develop for a photo outside the open folder is not applied; the journal instead gets one
// failed line naming the file, and the old sidecar still holds only y.jpg's record.
TEST(AiResultsElsewhere, DevelopIsDroppedWithANote) {
  ClosedFolder f;
  AiCorrections c;
  c.Exposure2012 = 0.5f;
  apply_ai_result(f.app, AiResult{1, f.photo, "p", "a", {AiResultKind::Develop{c}}});
  EXPECT_TRUE(f.app.develop.empty());
  ASSERT_EQ(f.app.ai_journal.size(), 1u);
  EXPECT_TRUE(f.app.ai_journal[0].failed);
  EXPECT_EQ(f.app.ai_journal[0].name, "x.jpg");
  EXPECT_NE(f.app.ai_journal[0].answer.find("non appliquées"), std::string::npos);
  EXPECT_EQ(f.old_records().size(), 1u);
}

// With no folder open at all, the burst result still reaches the sidecar of the photos' own
// folder.
TEST(AiResultsElsewhere, BurstPickAndNoFolderOpen) {
  ClosedFolder f;
  f.app.folder.reset();
  const std::string a = f.old_dir.file("a.jpg"), b = f.old_dir.file("b.jpg");
  apply_ai_result(f.app, AiResult{1, b, "p", "a", {AiResultKind::Burst{b, {a, b}, "Nette (★4)"}}});
  MetaMap records = f.old_records();
  EXPECT_TRUE(records[a].reject);
  EXPECT_FALSE(records[b].reject);  // (a comment alone is not kept in the sidecar)
}

// Another thread holds the sidecar lock for 200 ms; the main thread spins until it is held, so
// apply_ai_result must block until the release and cannot finish before it.
TEST(AiResultsElsewhere, WaitsForTheSidecarLock) {
  ClosedFolder f;
  std::atomic<bool> held{false};
  Instant released;
  std::thread other([&] {
    std::lock_guard lock(sidecar_lock());
    held = true;
    std::this_thread::sleep_for(200ms);
    // The time is recorded while the lock is still held, and it is read only after join, so done
    // >= released holds whenever the apply waited.
    released = Clock::now();
  });
  while (!held) std::this_thread::yield();
  apply_ai_result(f.app, result(f.photo, {"Calme", 4, 5, 4}));
  const Instant done = Clock::now();
  other.join();
  EXPECT_GE(done, released);
  EXPECT_EQ(f.old_records()[f.photo].stars, 4);
}

}  // namespace
}  // namespace vt
