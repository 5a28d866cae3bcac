// A frame gives thumbnail uploads a bounded time: what it has no room for waits
// for the next frames, in its order of arrival, and nothing is lost.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "state/intake.h"
#include "state/repaint.h"
#include "textures/texture.h"
#include "state/thumb_residency.h"
#include "frame/update.h"
#include "support/app_fixture.h"
#include "support/filled_image.h"

namespace vt {
namespace {

using test::photo;
using test::show_photos;

// Every image has its own width, so each upload makes a new object (the slow
// case under software GL) and the widths tell the order of the uploads. Each
// object made moves the state's clock on by `per_create`: the time it takes is
// the test's choice, not the machine's.
struct SlowBackend final : TextureBackend {
  test::TestClock clock;
  std::chrono::milliseconds per_create{0};
  std::vector<uint32_t> widths;
  uint32_t next = 1;
  uint32_t create(const ColorImage& image) override {
    clock.advance(per_create);
    widths.push_back(image.width);
    return next++;
  }
  void update(uint32_t, const ColorImage& image) override { widths.push_back(image.width); }
  void destroy(uint32_t) override {}
};

struct UploadBudget : ::testing::Test {
  SlowBackend gpu;
  AppState app;
  Sender<DecodeResult> thumbs;
  void SetUp() override {
    set_texture_backend(&gpu);
    thumbs = test::open_thumbnail_channel(app);
    gpu.clock.drive(app);
  }
  void TearDown() override {
    app.thumb_textures.clear();
    for (uint64_t i = 0; i <= kTexturePoolIdleFrames; ++i) flush_texture_deletes();
    set_texture_backend(nullptr);
  }
  void send(size_t i, uint32_t width) {
    auto img = std::make_shared<ColorImage>(test::filled_image(width, 1, 100));
    thumbs.send(DecodeResult{photo(i), std::move(img), {}, nullptr});
  }
};

TEST_F(UploadBudget, PastTheDeadlineOneResultIsTakenAndTheRestLeft) {
  show_photos(app, 3);
  std::vector<DecodeResult> batch;
  for (size_t i = 0; i < 3; ++i)
    batch.push_back({photo(i), std::make_shared<ColorImage>(test::filled_image(uint32_t(i + 1), 1, 1)), {}, nullptr});
  EXPECT_EQ(take_thumbnails(app, batch, app.work_clock() - std::chrono::seconds(1)), 1u);
  EXPECT_EQ(app.thumb_textures.size(), 1u);
  EXPECT_EQ(app.thumb_textures.count(photo(0)), 1u);
  EXPECT_EQ(take_thumbnails(app, batch), 3u);  // no deadline: the whole batch
}

TEST_F(UploadBudget, SlowUploadsSpreadOverFramesInArrivalOrderWithoutLoss) {
  constexpr size_t kPhotos = 40;
  show_photos(app, kPhotos);
  app.thumbs_missing = kPhotos;
  gpu.per_create = std::chrono::milliseconds(8);
  // Photo 5 comes twice: its second result must win, as without a budget.
  std::vector<uint32_t> sent;
  for (size_t i = 0; i < kPhotos; ++i) {
    send(i, uint32_t(i + 1));
    sent.push_back(uint32_t(i + 1));
  }
  send(5, 100);
  sent.push_back(100);

  take_in_results(app);
  const size_t first_frame = gpu.widths.size();
  EXPECT_GE(first_frame, 1u);
  EXPECT_LT(first_frame, 8u) << "the frame went on uploading past its time";
  EXPECT_EQ(plan_repaint(repaint_reasons(app)), RepaintPlan::at_once());  // the next frame comes for the rest
  size_t frames = 1;
  while (gpu.widths.size() < sent.size() && frames < 100) {
    const size_t before = gpu.widths.size();
    take_in_results(app);
    EXPECT_LE(gpu.widths.size() - before, 32u);
    ++frames;
  }
  EXPECT_EQ(gpu.widths, sent);
  EXPECT_EQ(app.thumb_textures.size(), kPhotos);
  EXPECT_EQ(app.thumb_textures.at(photo(5))->width, 100u);
  EXPECT_EQ(app.thumbs_missing, 0u);
  EXPECT_TRUE(app.thumb_residency.held.empty());
}

}  // namespace
}  // namespace vt
