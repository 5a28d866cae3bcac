// The automatic and full-size develop jobs on the pool.
#include <gtest/gtest.h>

#include "support/develop_fixtures.h"
#include "develop/auto_develop.h"
#include "develop/develop.h"
#include "develop/develop_jobs.h"
#include "imaging/preview_jobs.h"

namespace vt {
namespace {

using testing::recv_within;
using testing::solid;

// These values exercise temperature, clarity and a negative brightness in one set of settings.
AdjustParams warm_settings() {
  AdjustParams p;
  p.temperature = 35, p.clarity = 20, p.brightness = -0.25f;
  return p;
}

TEST(DevelopJobs, CachedJobDevelopsTheSharedImage) {
  auto [tx, rx] = channel<DevelopResult>();
  auto image = std::make_shared<const ColorImage>(solid(300, 200, {90, 120, 200}));
  // The job must develop the shared image with `develop_pixels` and send the path and settings
  // back unchanged.
  develop_cached_job(tx, "/p/a.jpg", image, warm_settings());
  auto result = recv_within(rx);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->path, "/p/a.jpg");
  EXPECT_TRUE(result->params == warm_settings());
  ASSERT_TRUE(result->image);
  EXPECT_EQ(result->image->rgba, develop_pixels(*image, warm_settings()).rgba);
}

TEST(DevelopJobs, FileJobLoadsThePhoto) {
  testing::TempDir dir;
  // The file job reads the photo from disk itself, so its output is compared with `develop_pixels`
  // on the same `load_loupe_colour` result.
  const std::string path = testing::write_jpeg(dir.file("a.jpg"), 320, 240);
  auto [tx, rx] = channel<DevelopResult>();
  develop_file_job(tx, path, warm_settings());
  auto result = recv_within(rx);
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->image);
  auto loaded = load_loupe_colour(path);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(result->image->width, 320u);
  EXPECT_EQ(result->image->rgba, develop_pixels(*loaded.value, warm_settings()).rgba);
}

// A full-size job always reports its end, so the busy flag of the loupe can fall.
TEST(DevelopJobs, FailedFullSizeJobsStillSendAResultWithoutImage) {
  testing::TempDir dir;
  auto [tx, rx] = channel<DevelopResult>();
  // Loading fails here, yet a result with the path and settings must still arrive, only without an
  // image.
  develop_file_job(tx, dir.file("missing.jpg"), warm_settings());
  auto result = recv_within(rx);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->path, dir.file("missing.jpg"));
  EXPECT_TRUE(result->params == warm_settings());
  EXPECT_FALSE(result->image);

  // A null cached image is the second failure path, and it too must send a result.
  develop_cached_job(tx, "/p/b.jpg", nullptr, warm_settings());
  result = recv_within(rx);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->image);
}

TEST(DevelopJobs, AutoJobSendsItsSettingsAndImage) {
  auto [tx, rx] = channel<DevelopResult>();
  auto grey = std::make_shared<const ColorImage>(solid(50, 20, {128, 128, 128}));
  // The job derives settings from the image, and the expected values are those of the uniform grey
  // case in the automatic develop tests, applied to 1000 pixels of grey.
  auto_develop_job(tx, "/p/g.jpg", grey);
  auto result = recv_within(rx);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->path, "/p/g.jpg");
  EXPECT_EQ(result->params.brightness, -0.0552825927734375f);
  EXPECT_EQ(result->params.contrast, 23.75f);
  EXPECT_EQ(result->params.vibrance, 15.0f);
  ASSERT_TRUE(result->image);
  EXPECT_EQ(result->image->rgba, develop_pixels(*grey, result->params).rgba);
}

TEST(DevelopJobs, AutoJobLoadsThePhotoWithoutCachedImage) {
  testing::TempDir dir;
  const std::string path = testing::write_jpeg(dir.file("a.jpg"), 200, 100);
  auto [tx, rx] = channel<DevelopResult>();
  // With no cached image the job loads the photo, so its settings must equal `auto_adjust_params`
  // of the loaded pixels.
  auto_develop_job(tx, path, nullptr);
  auto result = recv_within(rx);
  ASSERT_TRUE(result);
  auto loaded = load_loupe_colour(path);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(result->params == auto_adjust_params(*loaded.value));
  ASSERT_TRUE(result->image);
  EXPECT_EQ(result->image->width, 200u);
}

TEST(DevelopJobs, AutoJobSendsNothingWhenThePhotoCannotBeLoaded) {
  testing::TempDir dir;
  auto [tx, rx] = channel<DevelopResult>();
  auto_develop_job(tx, dir.file("missing.jpg"), nullptr);
  // Replacing `tx` drops the test's sender. The channel can close only once the job lets go of its
  // own sender, and `recv` then returns empty without blocking for ever.
  tx = Sender<DevelopResult>();  // the job then holds the last sender
  // Closed once the job has ended: it sent nothing.
  EXPECT_FALSE(rx.recv());
}

}  // namespace
}  // namespace vt
