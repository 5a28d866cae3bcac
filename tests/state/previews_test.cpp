// Preview and EXIF requests, the preview intake and the texture LRU.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "state/app_state.h"
#include "state/previews.h"
#include "textures/texture_lru.h"
#include "support/develop_fixtures.h"
#include "imaging/preview_analysis.h"
#include "imaging/preview_jobs.h"
#include "catalog/metadata_loader.h"
#include "imaging/thumb_cache.h"
#include "support/queue_picks.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
using testing::recv_within;
using testing::solid;

// Distinct paths in a fixed pattern, for example name(3) is "/photos/IMG_1003.jpg".
std::string name(int i) { return "/photos/IMG_" + std::to_string(1000 + i) + ".jpg"; }

// A preview result as a job would send it (analysis left to poll_decoded).
void arrive(AppState& app, const std::string& path, uint32_t w = 60, uint32_t h = 40) {
  // The analysis is sent as null, so poll_decoded must compute the histogram, sharpness, clipping
  // and 400-pixel copy itself on the GUI thread.
  app.preview_tx.send(DecodeResult{path, std::make_shared<const ColorImage>(solid(w, h, {200, 10, 10})), {}, nullptr});
  poll_decoded(app);
}

// Polls previews until `done` holds; false when it never does.
template <class Pred>
bool poll_until(AppState& app, Pred done) {
  // Each try polls before checking, so results sent by pool jobs between tries are taken in.
  return test::wait_until([&] {
    poll_decoded(app);
    return done();
  });
}

// One 2400 by 1600 preview fills every per-photo store at once and clears its pending mark.
TEST(PollDecoded, StoresAnalysesImagesAndTexture) {
  AppState app;
  app.pending_previews.insert("/p/a.jpg");
  arrive(app, "/p/a.jpg", 2400, 1600);
  EXPECT_TRUE(app.pending_previews.empty());
  ASSERT_TRUE(app.preview_lru.contains("/p/a.jpg"));
  const TextureHandle& tex = app.preview_lru.entries.at("/p/a.jpg").texture;
  EXPECT_EQ(tex->name, "preview::/p/a.jpg");
  EXPECT_EQ(tex->width, 2400u);
  EXPECT_EQ(app.full_images.at("/p/a.jpg")->width, 2400u);
  EXPECT_EQ(app.small_images.at("/p/a.jpg")->width, 400u);
  // The small copy keeps the aspect ratio with a 400-pixel width: 1600 × 400 / 2400 is 266.67, and
  // the store holds 266, so the height is rounded down.
  EXPECT_EQ(app.small_images.at("/p/a.jpg")->height, 266u);
  EXPECT_EQ(app.histograms.at("/p/a.jpg").bins[0][50], 256000u);  // 200 / 4
  EXPECT_EQ(app.sharpness.at("/p/a.jpg").cols, 50u);
  EXPECT_EQ(app.clipping.at("/p/a.jpg").cols, 150u);
  EXPECT_EQ(app.full_recent, std::vector<std::string>{"/p/a.jpg"});
}

TEST(PollDecoded, TextureNamesUseTheLossyPathText) {
  AppState app;
  // The byte 0xFF is not valid UTF-8; the lossy conversion replaces it with U+FFFD, encoded as EF
  // BF BD.
  arrive(app, "/p/\xff.jpg");
  EXPECT_EQ(app.preview_lru.entries.at("/p/\xff.jpg").texture->name, "preview::/p/\xEF\xBF\xBD.jpg");
}

TEST(PollDecoded, KeepsTheThreeMostRecentFullImages) {
  AppState app;
  // Four arrivals against a limit of three: name(0), the oldest, loses its full image and its
  // small copy.
  for (int i = 0; i < 4; ++i) arrive(app, name(i));
  EXPECT_EQ(app.full_recent, (std::vector<std::string>{name(1), name(2), name(3)}));
  EXPECT_FALSE(app.full_images.count(name(0)));
  EXPECT_FALSE(app.small_images.count(name(0)));
  // Its analyses and texture stay.
  EXPECT_TRUE(app.histograms.count(name(0)));
  EXPECT_TRUE(app.sharpness.count(name(0)));
  EXPECT_TRUE(app.clipping.count(name(0)));
  EXPECT_TRUE(app.preview_lru.contains(name(0)));

  // A repeat arrival only reorders full_recent, so the three stores keep their size.
  arrive(app, name(2));  // again: moved to the end, nothing removed
  EXPECT_EQ(app.full_recent, (std::vector<std::string>{name(1), name(3), name(2)}));
  EXPECT_EQ(app.full_images.size(), 3u);
  EXPECT_EQ(app.small_images.size(), 3u);
}

TEST(PollDecoded, TakesEveryWaitingMessageInOneCall) {
  AppState app;
  // Thirty results are waiting before the single poll.
  for (int i = 0; i < 30; ++i)
    app.preview_tx.send(DecodeResult{name(i), std::make_shared<const ColorImage>(solid(8, 8, {1, 2, 3})), {}, nullptr});
  poll_decoded(app);
  EXPECT_EQ(app.histograms.size(), 30u);
  // Every histogram is stored, but the texture LRU keeps 24, so the six oldest, name(0) to
  // name(5), are evicted.
  EXPECT_EQ(app.preview_lru.entries.size(), 24u);
  EXPECT_FALSE(app.preview_lru.contains(name(0)));
  EXPECT_TRUE(app.preview_lru.contains(name(29)));
}

// The analysis computed on the pool is the one the GUI thread would compute.
TEST(PreviewJob, SendsTheImageWithItsAnalysis) {
  testing::TempDir dir;
  const std::string path = testing::write_jpeg(dir.file("big.jpg"), 3000, 2000);
  auto [tx, rx] = channel<DecodeResult>();
  // Without a loader argument, the job decodes the 3000 by 2000 file itself and sends a 2400 by
  // 1600 image, so the longest side is capped at 2400.
  preview_job(tx, path);
  auto msg = rx.try_recv();
  ASSERT_TRUE(msg);
  ASSERT_TRUE(msg->image) << msg->error;
  EXPECT_EQ(msg->image->width, 2400u);
  EXPECT_EQ(msg->image->height, 1600u);
  ASSERT_TRUE(msg->analysis);
  // Recomputing the analysis locally and comparing field by field shows the pool's analysis
  // matches the GUI thread's.
  const PreviewAnalysis local = analyse_preview(*msg->image);
  EXPECT_EQ(msg->analysis->histogram.bins, local.histogram.bins);
  EXPECT_EQ(msg->analysis->sharpness.values, local.sharpness.values);
  EXPECT_EQ(msg->analysis->clipping.highlights, local.clipping.highlights);
  EXPECT_EQ(msg->analysis->clipping.shadows, local.clipping.shadows);
  EXPECT_EQ(msg->analysis->small->rgba, local.small->rgba);
}

// A JPEG whose thumbnail a worker has yet to make waits aside in the folder's
// queue while its preview decodes; that decode writes the thumbnail to the
// cache, and the photo goes back to the workers, who then only read it.
TEST(PreviewJob, MakesTheThumbnailOfAJpegWaitingForIt) {
  testing::TempDir data, dir;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  const std::string path = testing::write_jpeg(dir.file("a.jpg"), 3000, 2000);
  auto queue = std::make_shared<WorkQueue>();
  // The photo is queued as still waiting for a worker, which is the state in which the preview job
  // takes over making its thumbnail.
  queue->refill({{0, path}});
  auto [tx, rx] = channel<DecodeResult>();
  preview_job(tx, path, load_loupe_colour, queue);
  auto msg = rx.try_recv();
  ASSERT_TRUE(msg && msg->image) << (msg ? msg->error : "no message");
  EXPECT_EQ(msg->image->width, 2400u);
  // After the job, nothing is left aside, and the photo can be taken from the queue again.
  EXPECT_EQ(queue->aside_count(), 0u);
  EXPECT_EQ(test::try_take_next(*queue), path);

  EXPECT_FALSE(thumbnail_wanted(path));  // cached, and not older than the photo
  const auto cached = load_thumbnail(path);
  ASSERT_TRUE(cached) << cached.error;
  // A 3000 by 2000 photo gives a 384 by 256 thumbnail.
  EXPECT_EQ(cached.value->width, 384u);
  EXPECT_EQ(cached.value->height, 256u);
  // The same picture as a worker's own decode gives.
  std::filesystem::remove(*thumbnail_cache_path(path));
  const auto own = load_thumbnail(path);
  ASSERT_TRUE(own) << own.error;
  ASSERT_EQ(own.value->rgba.size(), cached.value->rgba.size());
  double diff = 0;
  for (size_t i = 0; i < own.value->rgba.size(); ++i) diff += std::abs(int(own.value->rgba[i]) - int(cached.value->rgba[i]));
  // The mean absolute difference per RGBA byte must stay under 2, so the two pictures need not be
  // byte-identical.
  EXPECT_LT(diff / double(own.value->rgba.size()), 2.0);
}

// Asked for by the loader, and aside in the queue while it runs.
struct LoaderSeen {
  bool thumbnail_asked = false;
  size_t aside = 0;
};
// The loaders are plain functions, so they report what they saw through these globals.
LoaderSeen g_seen;
std::shared_ptr<WorkQueue> g_queue;

OrError<ColorImage> seeing_loader(const std::string& path, PixelImage* thumbnail) {
  // Records, at the moment of the decode, whether a thumbnail image was requested and how many
  // photos the queue holds aside.
  g_seen = {thumbnail != nullptr, g_queue->aside_count()};
  return load_loupe_colour(path, thumbnail);
}

OrError<ColorImage> failing_loader(const std::string&, PixelImage* thumbnail) {
  g_seen = {thumbnail != nullptr, g_queue->aside_count()};
  return OrError<ColorImage>::fail("unreadable");
}

OrError<ColorImage> throwing_loader(const std::string&, PixelImage* thumbnail) {
  g_seen = {thumbnail != nullptr, g_queue->aside_count()};
  throw std::runtime_error("boom");
}

TEST(PreviewJob, SetsAsideOnlyAPendingJpegWhoseThumbnailIsStillToBeMade) {
  testing::TempDir data, dir;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  const std::string jpeg = testing::write_jpeg(dir.file("a.jpg"), 800, 600);
  const std::string raw = dir.file("a.cr2");
  // Same bytes under a non-JPEG extension, so only the file type differs from the JPEG cases.
  std::filesystem::copy_file(jpeg, raw);  // another file type: its thumbnail comes from another image
  struct Case {
    const char* what;
    std::string path;
    bool pending, cached;
    ColourLoader load;
    bool asked;
  } cases[] = {
      {"a JPEG still to be made", jpeg, true, false, seeing_loader, true},
      {"its decode fails", jpeg, true, false, failing_loader, true},
      {"its decode throws", jpeg, true, false, throwing_loader, true},
      {"its thumbnail is cached", jpeg, true, true, seeing_loader, false},
      {"taken by a worker already", jpeg, false, false, seeing_loader, false},
      {"not a JPEG", raw, true, false, seeing_loader, false},
  };
  for (const Case& c : cases) {
    // Drops the cache left by the previous case, so only the cases marked cached start with a
    // thumbnail.
    std::filesystem::remove_all(data.file("vantelle"));
    // Loading the thumbnail once writes it to the cache for this case.
    if (c.cached) ASSERT_TRUE(load_thumbnail(c.path)) << c.what;
    g_queue = std::make_shared<WorkQueue>();
    if (c.pending) g_queue->refill({{0, c.path}});
    auto [tx, rx] = channel<DecodeResult>();
    preview_job(tx, c.path, c.load, g_queue);
    EXPECT_EQ(g_seen.thumbnail_asked, c.asked) << c.what;
    // The photo is aside during the decode exactly when the job asked for a thumbnail.
    EXPECT_EQ(g_seen.aside, c.asked ? 1u : 0u) << c.what;
    // A message is sent even when the loader fails or throws.
    EXPECT_TRUE(rx.try_recv()) << c.what;
    EXPECT_EQ(g_queue->aside_count(), 0u) << c.what;  // given back whatever happened
    // A pending photo goes back to the queue's waiting list in every case.
    EXPECT_EQ(g_queue->pending_count(), c.pending ? 1u : 0u) << c.what;
  }
  g_queue.reset();
}

TEST(PreviewJob, ThrowingDecodeSendsPanicText) {
  auto [tx, rx] = channel<DecodeResult>();
  // The job catches the exception from the loader and sends fixed error text with no image.
  preview_job(tx, "/p/a.jpg", [](const std::string&, PixelImage*) -> OrError<ColorImage> {
    throw std::runtime_error("boom");
  });
  auto msg = rx.try_recv();
  ASSERT_TRUE(msg);
  EXPECT_FALSE(msg->image);
  EXPECT_EQ(msg->error, "panic during decode");
}

TEST(RequestDecode, StartsOneJobPerPhoto) {
  testing::TempDir dir;
  const std::string path = testing::write_jpeg(dir.file("a.jpg"), 640, 480);
  AppState app;
  // Five requests for one photo start a single job, since the pending mark is checked first.
  for (int i = 0; i < 5; ++i) request_decode(app, path);
  EXPECT_EQ(app.pending_previews.size(), 1u);
  auto msg = recv_within(app.preview_rx);
  ASSERT_TRUE(msg);
  // A second job would have sent a second result within this wait.
  EXPECT_FALSE(recv_within(app.preview_rx, 150ms));  // no second job
  // The job's result was taken off the channel by the test, so it is sent back for poll_decoded to
  // take in.
  app.preview_tx.send(std::move(*msg));
  poll_decoded(app);
  EXPECT_TRUE(app.preview_lru.contains(path));
  EXPECT_TRUE(app.pending_previews.empty());
  request_decode(app, path);  // cached: nothing to do
  EXPECT_TRUE(app.pending_previews.empty());
}

TEST(RequestDecode, EvictedPreviewIsDecodedAgain) {
  AppState app;
  // Twenty-five arrivals against an LRU of 24 evict only name(0).
  for (int i = 0; i < 25; ++i) arrive(app, name(i));
  EXPECT_FALSE(app.preview_lru.contains(name(0)));
  request_decode(app, name(0));
  EXPECT_TRUE(app.pending_previews.count(name(0)));
  request_decode(app, name(1));  // still cached
  EXPECT_FALSE(app.pending_previews.count(name(1)));
}

// A preview that cannot be decoded leaves only a failure mark, so views that
// ask every frame do not decode it again and again.
TEST(RequestDecode, FailedPreviewIsNotRequestedAgain) {
  testing::TempDir dir;
  const std::string path = dir.file("broken.jpg");
  // The file exists but is not JPEG data, so the decode fails instead of finding no file.
  std::ofstream(path) << "not a jpeg";
  AppState app;
  request_decode(app, path);
  ASSERT_TRUE(poll_until(app, [&] { return app.pending_previews.empty(); }));
  EXPECT_FALSE(app.preview_lru.contains(path));
  EXPECT_FALSE(app.histograms.count(path));
  EXPECT_FALSE(app.full_images.count(path));
  EXPECT_TRUE(app.full_recent.empty());
  EXPECT_TRUE(app.failed_previews.count(path));
  request_decode(app, path);
  EXPECT_TRUE(app.pending_previews.empty());
  // No job is started, so nothing arrives within the wait.
  EXPECT_FALSE(recv_within(app.preview_rx, 100ms));
}

TEST(RequestExif, StartsOneReadPerPhoto) {
  testing::TempDir dir;
  const std::string path = testing::write_jpeg(dir.file("a.jpg"), 64, 48);
  AppState app;
  request_exif(app, path);
  request_exif(app, path);
  EXPECT_EQ(app.pending_exif.size(), 1u);
  auto msg = recv_within(app.exif_rx);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->path(), path);
  EXPECT_FALSE(recv_within(app.exif_rx, 150ms));

  // An EXIF summary already stored means no read is started for that photo.
  app.exif[dir.file("known.jpg")] = ExifSummary{};
  request_exif(app, dir.file("known.jpg"));
  EXPECT_FALSE(app.pending_exif.count(dir.file("known.jpg")));
}

TEST(ExifJob, ThrowingReaderSendsTheEmptySummary) {
  auto [tx, rx] = channel<ExifResult>();
  exif_job(tx, "/p/a.jpg", [](const std::string&) -> ExifSummary {
    throw std::runtime_error("boom");
  });
  auto msg = rx.try_recv();
  ASSERT_TRUE(msg);
  // Even when the reader throws, the result carries the path and an empty summary, so the photo's
  // pending read still ends.
  EXPECT_EQ(msg->path(), "/p/a.jpg");
  EXPECT_FALSE(msg->exif().date);
  EXPECT_FALSE(msg->exif().camera);
  EXPECT_FALSE(msg->exif().width);
}

}  // namespace
}  // namespace vt
