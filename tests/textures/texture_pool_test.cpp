// Pooled thumbnail textures: objects of one size filled again with sub-image
// uploads, never handed out or deleted while the frame's draw list may use them.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "state/intake.h"
#include "textures/texture.h"
#include "state/thumb_residency.h"
#include "support/app_fixture.h"
#include "support/filled_image.h"

namespace vt {
namespace {

using test::filled_image;

using test::open_thumbnail_channel;
using test::photo;
using test::show_photos;

// Records every backend call; `drawn` are the ids of the frame being built.
struct Recorder final : TextureBackend {
  uint32_t next = 1000;
  size_t creates = 0, updates = 0;
  std::set<uint32_t> alive;
  std::multiset<uint32_t> destroyed;
  uint32_t create(const ColorImage&) override {
    ++creates;
    alive.insert(next);
    return next++;
  }
  void update(uint32_t id, const ColorImage&) override {
    ++updates;
    EXPECT_TRUE(alive.count(id)) << "update of unknown texture " << id;
  }
  void destroy(uint32_t id) override {
    EXPECT_TRUE(alive.erase(id)) << "texture " << id << " deleted twice";
    destroyed.insert(id);
  }
};

// Also makes blanks: orders are kept until the test delivers them.
struct BlankRecorder final : TextureBackend {
  Recorder gpu;
  std::vector<BlankTexture> orders;  // one entry per object ordered
  std::vector<BlankTexture> made;    // delivered, not yet taken
  uint32_t create(const ColorImage& i) override { return gpu.create(i); }
  void update(uint32_t id, const ColorImage& i) override { gpu.update(id, i); }
  void destroy(uint32_t id) override { gpu.destroy(id); }
  bool order_blanks(uint32_t w, uint32_t h, size_t count) override {
    for (size_t i = 0; i < count; ++i) orders.push_back({w, h, 0});
    return true;
  }
  void take_blanks(std::vector<BlankTexture>& out) override {
    out.insert(out.end(), made.begin(), made.end());
    made.clear();
  }
  // Makes the `n` oldest orders; `fail` answers them with id 0.
  std::set<uint32_t> deliver(size_t n, bool fail = false) {
    std::set<uint32_t> ids;
    for (size_t i = 0; i < n && !orders.empty(); ++i) {
      BlankTexture b = orders.front();
      orders.erase(orders.begin());
      if (!fail) {
        b.id = gpu.next++;
        gpu.alive.insert(b.id);
        ids.insert(b.id);
      }
      made.push_back(b);
    }
    return ids;
  }
};

template <class Backend>
struct PoolOn : ::testing::Test {
  Backend gpu;
  void SetUp() override {
    // Objects other tests left in the pool belong to the fake: let them age out first.
    set_texture_backend(nullptr);
    for (uint64_t i = 0; i <= kTexturePoolIdleFrames; ++i) flush_texture_deletes();
    ASSERT_EQ(free_pooled_texture_count(), 0u);
    set_texture_backend(&gpu);
  }
  void TearDown() override {
    for (uint64_t i = 0; i <= kTexturePoolIdleFrames; ++i) flush_texture_deletes();
    set_texture_backend(nullptr);
  }
};
using Pool = PoolOn<Recorder>;
using BlankPool = PoolOn<BlankRecorder>;

TEST_F(Pool, ReleasedObjectsAreFilledAgainAfterTheFrameOnly) {
  std::vector<TextureHandle> frame;
  for (int i = 0; i < 10; ++i) frame.push_back(upload_pooled_texture(filled_image(384, 256, 90), "a"));
  std::set<uint32_t> ids;
  for (const auto& t : frame) ids.insert(t->id);
  frame.clear();  // released mid-frame: still in this frame's draw list
  TextureHandle same_frame = upload_pooled_texture(filled_image(384, 256, 90), "b");
  EXPECT_FALSE(ids.count(same_frame->id));
  EXPECT_EQ(gpu.creates, 11u);
  flush_texture_deletes();  // rendered
  EXPECT_TRUE(gpu.destroyed.empty());
  for (int i = 0; i < 10; ++i) frame.push_back(upload_pooled_texture(filled_image(384, 256, 90), "c"));
  EXPECT_EQ(gpu.creates, 11u);
  EXPECT_EQ(gpu.updates, 10u);
  for (const auto& t : frame) {
    EXPECT_TRUE(ids.count(t->id));
    EXPECT_EQ(t->width, 384u);
    EXPECT_EQ(t->name, "c");
  }
}

TEST_F(Pool, AnObjectServesOnlyItsOwnSize) {
  upload_pooled_texture(filled_image(384, 256, 90), "landscape");
  flush_texture_deletes();
  const TextureHandle portrait = upload_pooled_texture(filled_image(256, 384, 90), "portrait");
  EXPECT_EQ(gpu.creates, 2u);
  EXPECT_EQ(gpu.updates, 0u);
  EXPECT_EQ(portrait->height, 384u);
  EXPECT_EQ(free_pooled_texture_count(), 1u);
}

TEST_F(Pool, IdleAndExcessObjectsAreDeletedAtAFlushNeverBefore) {
  {
    std::vector<TextureHandle> many;
    for (size_t i = 0; i < kTexturePoolLimit + 5; ++i) many.push_back(upload_pooled_texture(filled_image(4, 4, 90), "t"));
  }
  EXPECT_TRUE(gpu.destroyed.empty());  // the frame may still draw them
  flush_texture_deletes();
  EXPECT_EQ(gpu.destroyed.size(), 5u);
  EXPECT_EQ(free_pooled_texture_count(), kTexturePoolLimit);
  for (uint64_t i = 1; i < kTexturePoolIdleFrames; ++i) flush_texture_deletes();
  EXPECT_EQ(free_pooled_texture_count(), kTexturePoolLimit);
  flush_texture_deletes();
  EXPECT_EQ(free_pooled_texture_count(), 0u);
  EXPECT_TRUE(gpu.alive.empty());
}

TEST_F(Pool, UnpooledTexturesAreStillDeletedAfterTheFrame) {
  uint32_t id;
  {
    const TextureHandle preview = upload_texture(filled_image(2400, 1600, 90), "preview::/a.jpg");
    id = preview->id;
  }
  EXPECT_TRUE(gpu.destroyed.empty());
  flush_texture_deletes();
  EXPECT_EQ(gpu.destroyed.count(id), 1u);
  EXPECT_EQ(free_pooled_texture_count(), 0u);
}

// The residency keeps 1,500 thumbnails near the view; scrolling through a
// large folder evicts and makes them again, all from the same objects.
TEST_F(Pool, ScrollingAFolderAllocatesNothingOnceTheResidentSetExists) {
  constexpr size_t kPhotos = 6000;
  AppState app;
  const Sender<DecodeResult> tx = open_thumbnail_channel(app);
  show_photos(app, kPhotos);
  const auto thumb = std::make_shared<const ColorImage>(filled_image(384, 256, 90));
  size_t creates_at_warm = 0;
  for (size_t top = 0; top + 40 <= kPhotos; top += 32) {
    set_thumb_window(app, top, top + 40);
    for (size_t i = top; i < top + 32; ++i) tx.send(DecodeResult{photo(i), thumb, {}, nullptr});
    take_in_results(app);
    flush_texture_deletes();
    EXPECT_LE(app.thumb_textures.size(), kThumbTextureBudget + 32);
    if (top == 3200) creates_at_warm = gpu.creates;
  }
  EXPECT_GE(creates_at_warm, kThumbTextureBudget);
  EXPECT_LE(creates_at_warm, kThumbTextureBudget + 32);
  EXPECT_EQ(gpu.creates, creates_at_warm);
  EXPECT_TRUE(gpu.destroyed.empty());
}

// A frame's demand is ordered twice over, less what is free or on order; the
// next frame fills the blanks instead of making objects.
TEST_F(BlankPool, BlanksOrderedForOneFrameServeTheNext) {
  std::vector<TextureHandle> shown;
  for (int i = 0; i < 32; ++i) shown.push_back(upload_pooled_texture(filled_image(384, 256, 90), "a"));
  EXPECT_TRUE(gpu.orders.empty());  // ordered after the frame, not during it
  flush_texture_deletes();
  ASSERT_EQ(gpu.orders.size(), 64u);
  EXPECT_EQ(gpu.orders.front().width, 384u);
  EXPECT_EQ(gpu.orders.front().height, 256u);
  const std::set<uint32_t> blanks = gpu.deliver(64);
  for (int i = 0; i < 32; ++i) {
    shown.push_back(upload_pooled_texture(filled_image(384, 256, 90), "b"));
    EXPECT_TRUE(blanks.count(shown.back()->id));
  }
  EXPECT_EQ(gpu.gpu.creates, 32u);
  EXPECT_EQ(gpu.gpu.updates, 32u);
  flush_texture_deletes();
  EXPECT_EQ(gpu.orders.size(), 32u);  // twice 32, less the 32 blanks still free
  for (int i = 0; i < 40; ++i) shown.push_back(upload_pooled_texture(filled_image(384, 256, 90), "c"));
  EXPECT_EQ(gpu.gpu.creates, 40u);  // 32 blanks, then 8 made on the spot
  flush_texture_deletes();
  EXPECT_EQ(gpu.orders.size(), 80u);
  // A size nobody asks for is never ordered; blanks nobody takes age out.
  gpu.deliver(80);
  shown.clear();
  for (uint64_t i = 0; i <= kTexturePoolIdleFrames; ++i) flush_texture_deletes();
  EXPECT_EQ(gpu.orders.size(), 0u);
  EXPECT_EQ(free_pooled_texture_count(), 0u);
  EXPECT_TRUE(gpu.gpu.alive.empty());
}

TEST_F(BlankPool, ABlankMadeDuringTheFrameIsTakenOnAMiss) {
  const TextureHandle shown = upload_pooled_texture(filled_image(384, 256, 90), "a");
  flush_texture_deletes();
  const std::set<uint32_t> blanks = gpu.deliver(1);
  const TextureHandle t = upload_pooled_texture(filled_image(384, 256, 90), "b");
  EXPECT_TRUE(blanks.count(t->id));
  EXPECT_EQ(gpu.gpu.creates, 1u);
}

TEST_F(BlankPool, OrdersStayWithinThePoolLimitAndFailedBlanksHoldNoRoom) {
  std::vector<TextureHandle> shown;
  for (size_t i = 0; i + 10 < kTexturePoolLimit; ++i) shown.push_back(upload_pooled_texture(filled_image(8, 8, 90), "a"));
  flush_texture_deletes();
  EXPECT_EQ(gpu.orders.size(), 10u);  // the room left
  gpu.deliver(10, /*fail=*/true);     // e.g. out of memory: answered without an object
  for (int i = 0; i < 5; ++i) shown.push_back(upload_pooled_texture(filled_image(8, 8, 90), "b"));
  EXPECT_EQ(gpu.gpu.creates, kTexturePoolLimit - 5);
  flush_texture_deletes();
  EXPECT_EQ(gpu.orders.size(), 5u);  // twice 5, within the 5 objects still allowed
  gpu.deliver(5);
  shown.push_back(upload_pooled_texture(filled_image(8, 8, 90), "c"));
  flush_texture_deletes();
  EXPECT_EQ(gpu.gpu.creates, kTexturePoolLimit - 5);
  EXPECT_EQ(free_pooled_texture_count(), 4u);
  EXPECT_TRUE(gpu.orders.empty());  // the pool is full
}

}  // namespace
}  // namespace vt
