/*
 * Tests take_in_results, the per-frame step that drains the state's result channels: thumbnails,
 * EXIF summaries, auto and full develops, file job progress, card lists and source scans. The
 * fixture swaps the thumbnail receiver for a channel the test feeds, so each case controls exactly
 * what one call sees. Job cases build a RunningJob around a channel they own and send its progress
 * by hand. The last case runs real decode workers against a bounded WorkQueue, calling
 * take_in_results as frames until every thumbnail has arrived.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "state/intake.h"
#include "support/open_wait.h"
#include "imaging/decode_worker.h"
#include "support/app_fixture.h"
#include "support/wait_until.h"

namespace vt {
namespace {

using test::photo;
using test::show_photos;
using test::tiny_image;

// A state whose thumbnail channel the test feeds.
struct Intake : ::testing::Test {
  AppState app;
  // Sending end of the thumbnail channel; SetUp puts its receiver in app.thumbs_rx, so thumb and
  // failure feed what take_in_results reads.
  Sender<DecodeResult> thumbs;
  void SetUp() override {
    test::TestClock{}.drive(app);  // every frame has room for its 32 results
    auto [tx, rx] = channel<DecodeResult>();
    thumbs = std::move(tx);
    app.thumbs_rx = std::move(rx);
  }
  // A success carries a tiny image and no error; a failure carries a null image and a message, and
  // lands in thumb_errors instead of thumb_textures.
  void thumb(size_t i) { thumbs.send(DecodeResult{photo(i), tiny_image(), {}, nullptr}); }
  void failure(size_t i) { thumbs.send(DecodeResult{photo(i), nullptr, "no embedded JPEG preview found", nullptr}); }
};

// Worked case: 40 results queued, the first call takes 32 (one error plus 31 textures), so
// thumbs_missing goes 40 to 8; the second call takes the last 8, giving 39 textures and none
// missing.
TEST_F(Intake, AtMost32ThumbnailsPerFrameErrorsIncluded) {
  show_photos(app, 40);
  app.thumbs_missing = 40;
  failure(0);
  for (size_t i = 1; i < 40; ++i) thumb(i);
  take_in_results(app);
  EXPECT_EQ(app.thumb_textures.size() + app.thumb_errors.size(), 32u);
  EXPECT_EQ(app.thumb_errors.count(photo(0)), 1u);
  EXPECT_EQ(app.thumbs_missing, 8u);
  take_in_results(app);
  EXPECT_EQ(app.thumb_textures.size(), 39u);
  EXPECT_EQ(app.thumbs_missing, 0u);
}

// With no message on the channel, the stored count is left as it is rather than recomputed from
// the five shown photos.
TEST_F(Intake, NoThumbnailMessageKeepsTheStoredCount) {
  show_photos(app, 5);
  app.thumbs_missing = 3;  // stale on purpose
  take_in_results(app);
  EXPECT_EQ(app.thumbs_missing, 3u);
}

// An unchanged live_texture_count shows the first texture was released when the second result
// replaced it.
TEST_F(Intake, SecondResultForAPhotoReplacesAndReleasesTheFirst) {
  show_photos(app, 1);
  thumb(0);
  take_in_results(app);
  const uint32_t first_id = app.thumb_textures.at(photo(0))->id;
  const size_t live = live_texture_count();
  thumb(0);
  take_in_results(app);
  EXPECT_NE(app.thumb_textures.at(photo(0))->id, first_id);
  EXPECT_EQ(live_texture_count(), live);
  EXPECT_EQ(app.thumb_textures.at(photo(0))->name, photo(0));
}

// Photo 0 already had a summary, so replacing it leaves bursts alone; photo 1 is new, so
// bursts_dirty turns on; both leave pending_exif.
TEST_F(Intake, ExifReplacementLeavesBurstsAloneNewSummarySetsThem) {
  app.exif[photo(0)] = ExifSummary{};
  app.pending_exif = {photo(0), photo(1)};
  ExifSummary later;
  later.iso = 200;
  app.exif_tx.send(ExifResult(photo(0), later));
  take_in_results(app);
  EXPECT_EQ(app.exif.at(photo(0)).iso, 200u);
  EXPECT_FALSE(app.bursts_dirty);
  app.exif_tx.send(ExifResult(photo(1), ExifSummary{}));
  take_in_results(app);
  EXPECT_TRUE(app.bursts_dirty);
  EXPECT_TRUE(app.pending_exif.empty());
}

// Five results but four kept: photo 0's texture is dropped while its develop settings stay. The
// new settings for photo 4 drop its cached hi and lo develops, and the xmp record is marked dirty
// but not the sidecar.
TEST_F(Intake, AutoDevelopsKeepTheNewestFourTextures) {
  AdjustParams p;
  p.contrast = 10.0f;
  app.develop_hi[photo(4)] = DevelopTexture{AdjustParams{}, nullptr};
  app.develop_lo[photo(4)] = DevelopTexture{AdjustParams{}, nullptr};
  for (size_t i = 0; i < 5; ++i) {
    app.pending_auto.insert(photo(i));
    app.auto_tx.send(DevelopResult{photo(i), p, tiny_image()});
  }
  take_in_results(app);
  EXPECT_EQ(app.auto_textures.size(), 4u);
  EXPECT_FALSE(app.auto_textures.count(photo(0)));
  EXPECT_EQ(app.auto_textures.at(photo(1))->name, "auto::" + photo(1));
  EXPECT_EQ(app.develop.at(photo(0)).contrast, 10.0f);  // the settings stay
  EXPECT_FALSE(app.develop_hi.count(photo(4)));
  EXPECT_FALSE(app.develop_lo.count(photo(4)));
  EXPECT_TRUE(app.pending_auto.empty());
  EXPECT_TRUE(app.xmp_dirty);
  EXPECT_FALSE(app.sidecar_dirty);
}

// The result is stored with the params the job used, not the ones edited since, and the busy flag
// clears so another full develop can start.
TEST_F(Intake, FullDevelopIsStoredWhateverTheCurrentSettings) {
  AdjustParams used;
  used.brightness = 0.5f;
  app.develop[photo(0)].brightness = -0.25f;  // changed since the job started
  app.develop_hi_busy = true;
  app.develop_tx.send(DevelopResult{photo(0), used, tiny_image()});
  take_in_results(app);
  EXPECT_FALSE(app.develop_hi_busy);
  ASSERT_TRUE(app.develop_hi.count(photo(0)));
  EXPECT_EQ(app.develop_hi.at(photo(0)).params.brightness, 0.5f);
  EXPECT_EQ(app.develop_hi.at(photo(0)).texture->name,
            "manual::hi::" + photo(0) + "::" + adjust_params_debug(used));
}

// A running file job whose progress the test sends.
Sender<JobProgress> start_job(AppState& app, TransferMode kind) {
  // The cancel flag starts false; the returned sender lets the test play the worker.
  auto [tx, rx] = channel<JobProgress>();
  app.job = RunningJob{std::move(rx), std::make_shared<std::atomic<bool>>(false), kind};
  return std::move(tx);
}

// Progress fields run name, error, moved path, index, total, done: a message with a path removes
// that photo from files and metas, while one with an error only moves the counters and records the
// error.
TEST_F(Intake, MoveJobRemovesMovedPhotosThenEnds) {
  show_photos(app, 4);
  app.metas[photo(0)].stars = 2;
  Sender<JobProgress> tx = start_job(app, TransferMode::Move);
  tx.send({"IMG_0000.JPG", std::nullopt, photo(0), 1, 3, false});
  tx.send({"IMG_0001.JPG", "Permission denied (os error 13)", std::nullopt, 2, 3, false});
  take_in_results(app);
  EXPECT_EQ(app.files, (std::vector<std::string>{photo(1), photo(2), photo(3)}));
  EXPECT_EQ(app.visible, app.files);  // refreshed
  EXPECT_FALSE(app.metas.count(photo(0)));
  EXPECT_TRUE(app.sidecar_dirty);
  EXPECT_EQ(app.job_done, 2u);
  EXPECT_EQ(app.job_file, "IMG_0001.JPG");
  // The last photo and the final message in one frame: removed first, then the job goes.
  tx.send({"IMG_0002.JPG", std::nullopt, photo(2), 3, 3, false});
  tx.send({"", std::nullopt, std::nullopt, 3, 3, true});
  take_in_results(app);
  EXPECT_EQ(app.files, (std::vector<std::string>{photo(1), photo(3)}));
  EXPECT_FALSE(app.job.has_value());
  EXPECT_EQ(app.job_file, "IMG_0002.JPG");  // an empty name keeps the last one
  EXPECT_EQ(app.job_errors, (std::vector<std::string>{"Permission denied (os error 13)"}));
}

// The first ingest has one error, so no folder opens and last_folder keeps the destination; the
// second, clean run opens it through the folder read and clears last_folder.
TEST_F(Intake, IngestOpensItsFolderOnlyWithoutErrors) {
  const std::string dest = ::testing::TempDir() + "mainroad_ingest";
  std::filesystem::create_directories(dest + "/2024-05-01");
  {
    Sender<JobProgress> tx = start_job(app, TransferMode::Ingest);
    tx.send({"A.JPG", std::nullopt, dest + "/2024-05-01/A.JPG", 1, 2, false});
    tx.send({"B.JPG", "disque plein", std::nullopt, 2, 2, false});
    tx.send({"", std::nullopt, std::nullopt, 2, 2, true});
    take_in_results(app);
    EXPECT_FALSE(app.job.has_value());
    EXPECT_FALSE(app.folder.has_value());
    EXPECT_EQ(app.ingest_form.last_folder, dest + "/2024-05-01");
  }
  app.job_errors.clear();
  Sender<JobProgress> tx = start_job(app, TransferMode::Ingest);
  tx.send({"A.JPG", std::nullopt, dest + "/2024-05-01/A.JPG", 1, 1, false});
  tx.send({"", std::nullopt, std::nullopt, 1, 1, true});
  take_in_results(app);
  test::wait_folder_taken_in(app);
  test::wait_folder_reads_ended();
  EXPECT_EQ(app.folder, dest + "/2024-05-01");
  EXPECT_FALSE(app.ingest_form.last_folder.has_value());
}

// The window opens only when a list is longer than the one before it; a same-length change such as
// {d} to {e} keeps it shut, and the first list seen is only the baseline.
TEST_F(Intake, OnlyALongerCardListOpensTheIngestWindow) {
  struct Case {
    std::vector<CardList> lists;
    bool opens;
  };
  const CardInfo d{"/media/u/D/DCIM", "Carte D:\\"}, e{"/media/u/E/DCIM", "Carte E:\\"};
  const Case cases[] = {
      {{{}, {d}}, true},
      {{{e}, {d, e}}, true},
      {{{d}, {e}}, false},
      {{{d, e}}, false},  // the first list opens nothing
  };
  for (const Case& c : cases) {
    AppState fresh;
    auto [tx, rx] = channel<CardList>();
    fresh.cards_rx = std::move(rx);
    for (const CardList& l : c.lists) tx.send(l);
    take_in_results(fresh);
    EXPECT_EQ(fresh.ingest_open, c.opens) << c.lists.size();
    EXPECT_EQ(fresh.cards, c.lists.back());
    EXPECT_TRUE(fresh.cards_seen);
  }
}

// Only the first scan is used: its paths are sorted, scanning ends and the receiver is dropped, so
// the late result is never read.
TEST_F(Intake, ScanResultIsSortedAndTakenOnce) {
  auto [tx, rx] = channel<SourceScanResult>();
  app.source_scan_rx = std::move(rx);
  app.ingest_form.scanning = true;
  tx.send(SourceScanResult{{"/card/B.JPG", "/card/A.JPG", "/card/C.JPG"}});
  tx.send(SourceScanResult{{"/card/late.JPG"}});
  take_in_results(app);
  EXPECT_EQ(app.ingest_form.files, (std::vector<std::string>{"/card/A.JPG", "/card/B.JPG", "/card/C.JPG"}));
  EXPECT_FALSE(app.ingest_form.scanning);
  EXPECT_FALSE(app.source_scan_rx.has_value());
}

// The folder's real workers against a window that takes 32 a frame: the
// results waiting never pass the queue's limit, and every photo arrives once.
TEST(IntakeBackPressure, BoundedWorkersFeedTheGridWithoutLossOrRepeat) {
  // The queue allows 40 results out at once; the byte limit of 1 << 30 is large enough that the
  // count limit is the one that binds.
  constexpr size_t kPhotos = 1000, kLimit = 40;
  AppState app;
  test::TestClock{}.drive(app);
  show_photos(app, kPhotos);
  app.thumbs_missing = kPhotos;
  auto queue = std::make_shared<WorkQueue>(ResultLimits{kLimit, size_t(1) << 30});
  auto [tx, rx] = channel<DecodeResult>();
  app.thumbs_rx = std::move(rx);
  app.work_queue = queue;
  // The workers are detached: what they count is theirs as much as the test's.
  struct Loads {
    std::mutex m;
    std::map<std::string, int> count;
  };
  auto loads = std::make_shared<Loads>();
  // Each load is counted per path under the mutex, then returns a 2×2 image of 16 bytes.
  start_decode_workers(queue, tx, kDecodeWorkers, [loads](const std::string& p) {
    std::lock_guard l(loads->m);
    ++loads->count[p];
    return OrError<ColorImage>::ok(ColorImage{2, 2, std::vector<uint8_t>(16, 200)});
  });
  std::vector<std::pair<size_t, std::string>> items;
  for (size_t i = 0; i < kPhotos; ++i) items.emplace_back(i, photo(i));
  queue->refill(std::move(items));
  size_t most_out = 0, most_per_frame = 0;
  // Each poll acts as one frame: it records the peak of results still out and the textures added
  // by that call.
  const bool all_arrived = test::wait_until([&] {
    most_out = std::max(most_out, queue->results_out());
    const size_t before = app.thumb_textures.size();
    take_in_results(app);
    most_per_frame = std::max(most_per_frame, app.thumb_textures.size() - before);
    return app.thumbs_missing == 0;
  });
  // Shut down before asserting, so the workers stop even when the wait ran out.
  queue->shutdown();
  ASSERT_TRUE(all_arrived) << app.thumbs_missing << " thumbnails never arrived";
  EXPECT_EQ(app.thumb_textures.size(), kPhotos);
  EXPECT_LE(most_out, kLimit);
  EXPECT_LE(most_per_frame, 32u);
  // Zero out at the end means every result the queue handed out was received by the grid.
  EXPECT_EQ(queue->results_out(), 0u);
  std::lock_guard l(loads->m);
  EXPECT_EQ(loads->count.size(), kPhotos);
  for (const auto& [path, n] : loads->count) EXPECT_EQ(n, 1) << path;
}

}  // namespace
}  // namespace vt
