// The copy, move and export job as a whole: messages, sidecars, carried records.
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_lock.h"
#include "imaging/decoder.h"
#include "transfer/transfer_worker.h"
#include "support/transfer_fixture.h"
#include "support/records.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::FaultyOps;
using test::read_text;
using test::TempDir;
using test::write_text;

using test::rated;

// Collects every message the job sent, in the order received. final() reads the last one, which
// the tests expect to be the closing message with done set; callers check the count first where it
// matters.
struct JobRun {
  std::vector<JobProgress> messages;
  const JobProgress& final() const { return messages.back(); }
};

// Runs the worker on this thread until it returns, with a fresh cancel flag preset to `cancelled`.
// The defaults carry XMP sidecars, keep full size (long edge 0) and use quality 85.
JobRun run(FileOps& ops, TransferMode mode, std::vector<PhotoEntry> items, const std::string& dest,
        bool include_xmp = true, bool cancelled = false, uint32_t long_edge = 0, uint8_t quality = 85) {
  auto [tx, rx] = channel<JobProgress>();
  TransferJob job{tx, std::move(items), dest, std::make_shared<std::atomic<bool>>(cancelled), long_edge, quality,
                  include_xmp, mode};
  // The test's own sender is dropped before the worker runs, so the job's sender is the only one
  // left when drain reads the channel.
  tx = Sender<JobProgress>();
  transfer_worker(ops, std::move(job));
  return JobRun{test::drain(rx)};
}

// IMG_1.CR2 is already taken in the destination, so the copy lands as "IMG_1 (1).CR2" and its
// sidecar follows to "IMG_1 (1).xmp". IMG_2 has an empty ImageMeta, so its existing 4-star entry
// must survive.
TEST(TransferWorker, CopyCarriesSidecarsAndRecordsUnderTheFreeName) {
  TempDir src, dst;
  write_text(src.file("IMG_1.CR2"), "raw");
  write_text(src.file("IMG_1.xmp"), "<xmp/>");
  write_text(src.file("IMG_2.JPG"), "jpg");
  write_text(dst.file("IMG_1.CR2"), "older photo");
  // The destination already knows IMG_2.JPG; the unrated copy must leave that entry alone.
  ASSERT_FALSE(save_sidecar_json(dst.path(), {{dst.file("IMG_2.JPG"), rated(4)}}));
  FaultyOps ops;
  const JobRun r = run(ops, TransferMode::Copy,
                    {{src.file("IMG_1.CR2"), rated(3)}, {src.file("IMG_2.JPG"), ImageMeta{}}}, dst.path());
  // Three messages: one per photo, then the closing one, whose index equals the total of 2.
  ASSERT_EQ(r.messages.size(), 3u);
  EXPECT_EQ(r.messages[0].name, "IMG_1.CR2");
  EXPECT_EQ(r.messages[0].path, src.file("IMG_1.CR2"));  // the source, as the drain expects
  EXPECT_EQ(r.messages[1].index, 2u);
  EXPECT_EQ(r.messages[1].total, 2u);
  EXPECT_TRUE(r.final().done);
  EXPECT_EQ(r.final().index, 2u);
  EXPECT_EQ(read_text(dst.file("IMG_1 (1).CR2")), "raw");
  EXPECT_EQ(read_text(dst.file("IMG_1 (1).xmp")), "<xmp/>");
  EXPECT_EQ(read_text(dst.file("IMG_1.CR2")), "older photo");
  EXPECT_TRUE(fs::exists(src.file("IMG_1.CR2")));
  // The merged file holds the new record under the free name (3 stars) beside the untouched older
  // one (4 stars), and nothing else.
  const MetaMap merged = load_sidecar_json(dst.path());
  EXPECT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged.at(dst.file("IMG_1 (1).CR2")).stars, 3);
  EXPECT_EQ(merged.at(dst.file("IMG_2.JPG")).stars, 4);
  // Each photo's message hands its record, already in that sidecar, to the window.
  ASSERT_EQ(r.messages[0].carried.size(), 1u);
  EXPECT_EQ(r.messages[0].carried[0].path, dst.file("IMG_1 (1).CR2"));
  EXPECT_EQ(r.messages[0].carried[0].meta.stars, 3);
  EXPECT_TRUE(r.messages[1].carried.empty());
  EXPECT_TRUE(r.final().carried.empty());
}

// Photos that carry no record take their names with no record step at all:
// a taken name still gives the next free one, and the destination gets no sidecar.
TEST(TransferWorker, PhotosWithoutRecordsTakeFreeNamesAndLeaveNoSidecar) {
  // Both modes must reach the same names: a.jpg collides and becomes "a (1).jpg", while b.jpg
  // keeps its own name.
  for (const TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
    SCOPED_TRACE(mode == TransferMode::Copy ? "copy" : "move");
    TempDir src, dst;
    write_text(src.file("a.jpg"), "new a");
    write_text(src.file("b.jpg"), "new b");
    write_text(dst.file("a.jpg"), "older a");
    FaultyOps ops;
    const JobRun r = run(ops, mode, {{src.file("a.jpg"), {}}, {src.file("b.jpg"), {}}}, dst.path());
    ASSERT_EQ(r.messages.size(), 3u);
    EXPECT_FALSE(r.messages[0].error) << *r.messages[0].error;
    EXPECT_FALSE(r.messages[1].error) << *r.messages[1].error;
    EXPECT_EQ(read_text(dst.file("a.jpg")), "older a");
    EXPECT_EQ(read_text(dst.file("a (1).jpg")), "new a");
    EXPECT_EQ(read_text(dst.file("b.jpg")), "new b");
    EXPECT_EQ(fs::exists(src.file("a.jpg")), mode == TransferMode::Copy);
    EXPECT_FALSE(fs::exists(dst.file(".vantelle.json")));
  }
}

// The shared A.xmp must land once, under its own name, and the source must end empty. The sidecar
// leaves only with the last twin to go, as the twins tests show for a lone RAW.
TEST(TransferWorker, MoveOfARawAndJpegPairTakesTheSharedSidecarOnce) {
  TempDir src, dst;
  write_text(src.file("A.CR2"), "raw");
  write_text(src.file("A.JPG"), "jpg");
  write_text(src.file("A.xmp"), "shared");
  FaultyOps ops;
  const JobRun r = run(ops, TransferMode::Move, {{src.file("A.CR2"), {}}, {src.file("A.JPG"), {}}}, dst.path());
  EXPECT_FALSE(r.messages[0].error);
  EXPECT_FALSE(r.messages[1].error);
  EXPECT_EQ(read_text(dst.file("A.xmp")), "shared");
  EXPECT_TRUE(fs::is_empty(src.path()));
  EXPECT_TRUE(r.final().carried.empty());
  EXPECT_FALSE(fs::exists(dst.file(".vantelle.json")));  // nothing to keep
}

// A sidecar whose extension is written in other letters (as cameras and some
// programs name it) goes with its photo and keeps that form of its name.
TEST(TransferWorker, ASidecarNamedInCapitalsGoesWithItsPhoto) {
  // IMG_1.CR2 collides, so the photo goes to "IMG_1 (1).CR2" and its sidecar to "IMG_1 (1).XMP",
  // keeping the capitals rather than becoming ".xmp". IMG_3 has no sidecar, so none may appear.
  for (const TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
    SCOPED_TRACE(mode == TransferMode::Copy ? "copy" : "move");
    TempDir src, dst;
    write_text(src.file("IMG_1.CR2"), "raw");
    write_text(src.file("IMG_1.XMP"), "<lightroom/>");
    write_text(src.file("IMG_2.JPG"), "jpg");
    write_text(src.file("IMG_2.Xmp"), "<other/>");
    write_text(src.file("IMG_3.JPG"), "no sidecar");
    write_text(dst.file("IMG_1.CR2"), "older photo");
    FaultyOps ops;
    const JobRun r = run(ops, mode,
                         {{src.file("IMG_1.CR2"), rated(2)}, {src.file("IMG_2.JPG"), {}}, {src.file("IMG_3.JPG"), {}}},
                         dst.path());
    ASSERT_EQ(r.messages.size(), 4u);
    EXPECT_EQ(read_text(dst.file("IMG_1 (1).XMP")), "<lightroom/>");
    EXPECT_EQ(read_text(dst.file("IMG_2.Xmp")), "<other/>");
    EXPECT_FALSE(fs::exists(dst.file("IMG_1 (1).xmp")));
    EXPECT_FALSE(fs::exists(dst.file("IMG_3.xmp")));
    EXPECT_EQ(fs::exists(src.file("IMG_1.XMP")), mode == TransferMode::Copy);
    EXPECT_EQ(fs::exists(src.file("IMG_2.Xmp")), mode == TransferMode::Copy);
  }
}

// The injected EACCES on opening a.jpg fails only that item. Its error line is the name, " : ",
// then the system text, and it has no path. b.jpg still goes, and only b's record is saved.
TEST(TransferWorker, FailedItemsAreReportedAndTheRestGoesOn) {
  TempDir src, dst;
  write_text(src.file("a.jpg"), "a");
  write_text(src.file("b.jpg"), "b");
  FaultyOps ops;
  ops.fault = test::fail_on("open_read", "a.jpg", EACCES);
  const JobRun r = run(ops, TransferMode::Copy, {{src.file("a.jpg"), rated(1)}, {src.file("b.jpg"), rated(2)}},
                    dst.path());
  EXPECT_EQ(r.messages[0].error, "a.jpg : " + os_error(EACCES).text);
  EXPECT_FALSE(r.messages[0].path);
  EXPECT_FALSE(r.messages[1].error);
  const MetaMap merged = load_sidecar_json(dst.path());
  EXPECT_EQ(merged.size(), 1u);
  EXPECT_TRUE(merged.count(dst.file("b.jpg")));
}

// The destination is opened once for the whole job; where it cannot be held
// open, the job goes by path to the same end.
TEST(TransferWorker, TheDestinationIsOpenedOnceOrWrittenByPath) {
  // Every mode and open state must give the same files and records. In the refused case, opening
  // the destination folder fails with EMFILE and the job works by path instead.
  for (const TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
    for (const bool refused : {false, true}) {
      TempDir src, dst;
      for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) write_text(src.file(n), n);
      write_text(dst.file("a.jpg"), "older photo");
      FaultyOps ops;
      if (refused) ops.fault = test::fail_on("open_folder", dst.path(), EMFILE);
      const JobRun r = run(ops, mode,
                           {{src.file("a.jpg"), rated(1)}, {src.file("b.jpg"), {}}, {src.file("c.jpg"), rated(3)}},
                           dst.path(), false);
      const std::string at = std::string(mode == TransferMode::Move ? "move" : "copy") + (refused ? ", by path" : "");
      ASSERT_EQ(r.messages.size(), 4u) << at;
      for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(r.messages[i].error) << at;
      // Exactly one open_folder call happens in both cases, so a refused open is not retried for
      // each item.
      EXPECT_EQ(std::count_if(ops.log.begin(), ops.log.end(),
                              [](const std::string& l) { return l.starts_with("open_folder "); }),
                1)
          << at;
      EXPECT_EQ(read_text(dst.file("a.jpg")), "older photo") << at;
      EXPECT_EQ(read_text(dst.file("a (1).jpg")), "a.jpg") << at;
      EXPECT_EQ(read_text(dst.file("b.jpg")), "b.jpg") << at;
      EXPECT_EQ(read_text(dst.file("c.jpg")), "c.jpg") << at;
      EXPECT_EQ(fs::exists(src.file("b.jpg")), mode == TransferMode::Copy) << at;
      const MetaMap records = load_sidecar_json(dst.path());
      // Only the two rated photos leave records; b.jpg had none. a's record follows it to its free
      // name "a (1).jpg".
      EXPECT_EQ(records.size(), 2u) << at;
      EXPECT_EQ(records.at(dst.file("a (1).jpg")).stars, 1) << at;
      EXPECT_EQ(records.at(dst.file("c.jpg")).stars, 3) << at;
    }
  }
}

// The destination is a path that does not exist, so the item fails with ENOENT. The job must not
// create that folder.
TEST(TransferWorker, MissingDestinationFailsEveryItem) {
  TempDir src;
  write_text(src.file("a.jpg"), "a");
  FaultyOps ops;
  const JobRun r = run(ops, TransferMode::Copy, {{src.file("a.jpg"), rated(1)}}, src.file("gone"));
  EXPECT_EQ(r.messages[0].error, "a.jpg : " + os_error(ENOENT).text);
  EXPECT_FALSE(fs::exists(src.file("gone")));
}

// The flag is already set when the job begins, so no item runs. The only message is the closing
// one, with index 0 of total 1, and the destination stays empty.
TEST(TransferWorker, CancelStopsBeforeTheNextItemAndStillSendsTheEnd) {
  TempDir src, dst;
  write_text(src.file("a.jpg"), "a");
  FaultyOps ops;
  const JobRun r = run(ops, TransferMode::Copy, {{src.file("a.jpg"), rated(1)}}, dst.path(), true, true);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_TRUE(r.final().done);
  EXPECT_EQ(r.final().index, 0u);
  EXPECT_EQ(r.final().total, 1u);
  EXPECT_TRUE(fs::is_empty(dst.path()));
}

// Cancelling during the first photo lets that photo finish and keep its record, but stops before
// the second. That gives one item message, then the closing one at index 1.
TEST(TransferWorker, CancelAfterTheFirstItemKeepsItsRecord) {
  TempDir src, dst;
  write_text(src.file("a.jpg"), "a");
  write_text(src.file("b.jpg"), "b");
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  FaultyOps ops;
  // The hook fails no call; it only raises the cancel flag once the first file is being closed.
  ops.fault = [&](const std::string& op, const std::string&) -> OsStatus {
    if (op == "close_file") cancel->store(true);  // "Annuler" while the first photo is copied
    return std::nullopt;
  };
  auto [tx, rx] = channel<JobProgress>();
  transfer_worker(ops, TransferJob{tx, {{src.file("a.jpg"), rated(5)}, {src.file("b.jpg"), rated(5)}}, dst.path(),
                                   cancel, 0, 85, false, TransferMode::Copy});
  tx = Sender<JobProgress>();
  const std::vector<JobProgress> all = test::drain(rx);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all.back().index, 1u);
  EXPECT_EQ(load_sidecar_json(dst.path()).size(), 1u);
  EXPECT_FALSE(fs::exists(dst.file("b.jpg")));
}

// Ingest mode is refused for each item with a fixed message. A name that is not valid UTF-8 gives
// an empty message name, and its error shows the bytes with the Unicode replacement character.
// Nothing is written to the destination.
TEST(TransferWorker, IngestKindAndInvalidNamesFailPerItem) {
  TempDir src, dst;
  write_text(src.file("a.jpg"), "a");
  write_text(src.file("\xff.jpg"), "x");
  FaultyOps ops;
  const JobRun ingest = run(ops, TransferMode::Ingest, {{src.file("a.jpg"), {}}}, dst.path());
  EXPECT_EQ(ingest.messages[0].error, "a.jpg : ingest géré par ingest::start");
  const JobRun bad = run(ops, TransferMode::Copy, {{src.file("\xff.jpg"), {}}}, dst.path());
  EXPECT_EQ(bad.messages[0].name, "");
  EXPECT_EQ(bad.messages[0].error, "\xEF\xBF\xBD.jpg : nom de fichier invalide");  // shown lossily, not blank
  EXPECT_TRUE(fs::is_empty(dst.path()));
}

// An exception thrown inside one item's file call becomes that item's error line, "name : what()".
// The next item still runs and the closing message is still sent.
TEST(TransferWorker, AnExceptionInAnItemBecomesItsErrorLine) {
  TempDir src, dst;
  write_text(src.file("a.jpg"), "a");
  write_text(src.file("b.jpg"), "b");
  FaultyOps ops;
  ops.fault = [&](const std::string& op, const std::string& path) -> OsStatus {
    if (op == "open_read" && path == src.file("a.jpg")) throw std::runtime_error("boom");
    return std::nullopt;
  };
  const JobRun r = run(ops, TransferMode::Copy, {{src.file("a.jpg"), {}}, {src.file("b.jpg"), {}}}, dst.path());
  ASSERT_EQ(r.messages.size(), 3u);
  EXPECT_EQ(r.messages[0].error, "a.jpg : boom");
  EXPECT_FALSE(r.messages[1].error);
  EXPECT_TRUE(r.final().done);
}

// Holding the shared sidecar lock stalls the started job. After 100 ms, neither the record file
// nor the photo exists and no message has arrived, so the record is written under the lock before
// the photo. The wait only shows that nothing happened within that window.
TEST(TransferWorker, WritesTheDestinationSidecarOnlyUnderTheFolderLockAndBeforeThePhoto) {
  TempDir src, dst;
  write_text(src.file("a.jpg"), "a");
  std::unique_lock held(sidecar_lock());  // another writer of a ".vantelle.json" is busy
  RunningJob job = transfer::start(TransferMode::Copy, {{src.file("a.jpg"), rated(2)}}, dst.path(), false, 0, 85);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(dst.file(".vantelle.json")));
  EXPECT_FALSE(fs::exists(dst.file("a.jpg")));  // the photo waits for its record
  JobProgress none;
  // Empty means the worker has not yet reported the photo, since it is still blocked on the lock.
  EXPECT_EQ(job.progress_rx.try_recv(none), RecvStatus::Empty);
  // Releasing the lock lets the job write the record, then the photo, then both messages.
  held.unlock();
  const std::vector<JobProgress> all = test::drain(job.progress_rx);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all[1].done);
  EXPECT_EQ(read_text(dst.file("a.jpg")), "a");
  EXPECT_EQ(load_sidecar_json(dst.path()).at(dst.file("a.jpg")).stars, 2);
}

// start hands back the job's kind, a cancel flag that is not yet set, and a receiver. The job
// itself runs elsewhere while this test drains its two messages.
TEST(TransferStart, RunsOnItsOwnThread) {
  TempDir src, dst;
  write_text(src.file("a.jpg"), "a");
  RunningJob job = transfer::start(TransferMode::Copy, {{src.file("a.jpg"), rated(2)}}, dst.path(), true, 0, 85);
  EXPECT_EQ(job.kind, TransferMode::Copy);
  ASSERT_TRUE(job.cancel);
  EXPECT_FALSE(job.cancel->load());
  const std::vector<JobProgress> all = test::drain(job.progress_rx);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all[1].done);
  EXPECT_EQ(read_text(dst.file("a.jpg")), "a");
}

}  // namespace
}  // namespace vt
