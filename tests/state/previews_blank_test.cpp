// While a blank maker runs, a decoded preview never has its texture object made
// on the GUI thread (a 2400-pixel one costs that thread the better part of a
// hundred milliseconds under software GL): it waits, still pending, for a blank
// of its size and is taken in whole once it has one.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "state/previews.h"
#include "state/repaint.h"
#include "textures/texture.h"
#include "frame/update.h"
#include "support/filled_image.h"
#include "support/app_fixture.h"
#include "support/open_wait.h"

namespace vt {
namespace {

// Keeps the blanks ordered until the test makes them.
struct Maker final : TextureBackend {
  bool running = true;
  uint32_t next = 1;
  size_t creates = 0;
  std::vector<uint32_t> updated;
  std::set<uint32_t> destroyed;
  std::vector<BlankTexture> orders, made;
  uint32_t create(const ColorImage&) override {
    ++creates;
    return next++;
  }
  void update(uint32_t id, const ColorImage&) override { updated.push_back(id); }
  void destroy(uint32_t id) override { destroyed.insert(id); }
  bool order_blanks(uint32_t w, uint32_t h, size_t count) override {
    if (!running) return false;
    for (size_t i = 0; i < count; ++i) orders.push_back({w, h, 0});
    return true;
  }
  void take_blanks(std::vector<BlankTexture>& out) override {
    out.insert(out.end(), made.begin(), made.end());
    made.clear();
  }
  bool makes_blanks() const override { return running; }
  // Makes the oldest order; `fail` answers it without an object.
  uint32_t make_one(bool fail = false) {
    BlankTexture b = orders.front();
    orders.erase(orders.begin());
    b.id = fail ? 0 : next++;
    made.push_back(b);
    return b.id;
  }
};

struct PreviewBlank : ::testing::Test {
  Maker gpu;
  AppState app;
  const std::string path = test::photo(1);
  void SetUp() override {
    set_texture_backend(nullptr);  // what other tests left in the pool ages out first
    for (uint64_t i = 0; i <= kTexturePoolIdleFrames; ++i) flush_texture_deletes();
    set_texture_backend(&gpu);
  }
  void TearDown() override {
    app.preview_lru.entries.clear();
    for (uint64_t i = 0; i <= kTexturePoolIdleFrames; ++i) flush_texture_deletes();
    set_texture_backend(nullptr);
  }
  // The preview job's result, asked for by the view.
  void decoded(uint32_t w = 2400, uint32_t h = 1600) {
    app.pending_previews.insert(path);
    app.preview_tx.send(DecodeResult{path, std::make_shared<const ColorImage>(test::filled_image(w, h, 200)), {}, nullptr});
  }
  // One frame's intake and its end.
  void frame() {
    poll_decoded(app);
    flush_texture_deletes();
  }
  bool taken_in() const { return app.preview_lru.contains(path) && app.histograms.count(path) != 0; }
};

TEST_F(PreviewBlank, WaitsPendingForABlankOfItsSizeThenFillsIt) {
  decoded();
  poll_decoded(app);
  EXPECT_FALSE(app.preview_lru.contains(path));
  EXPECT_FALSE(app.histograms.count(path));  // nothing of it shows before its texture
  EXPECT_TRUE(app.pending_previews.count(path));  // nor is it asked for again
  EXPECT_EQ(plan_repaint(repaint_reasons(app)), RepaintPlan::at_once());
  flush_texture_deletes();
  ASSERT_EQ(gpu.orders.size(), 1u);  // once, not twice: no other preview will take its pair
  EXPECT_EQ(gpu.orders[0].width, 2400u);
  EXPECT_EQ(gpu.orders[0].height, 1600u);

  frame();  // still being made: nothing more is ordered
  EXPECT_EQ(gpu.orders.size(), 1u);
  EXPECT_FALSE(taken_in());

  const uint32_t blank = gpu.make_one();
  frame();
  ASSERT_TRUE(taken_in());
  EXPECT_EQ(app.preview_lru.entries.at(path).texture->id, blank);
  EXPECT_EQ(gpu.updated, std::vector<uint32_t>{blank});
  EXPECT_EQ(gpu.creates, 0u);
  EXPECT_TRUE(app.pending_previews.empty());
  EXPECT_TRUE(app.held_previews.empty());
  EXPECT_EQ(plan_repaint(repaint_reasons(app)), RepaintPlan::idle());

  // Its object is its own: released, it is deleted rather than kept in the pool.
  app.preview_lru.entries.clear();
  flush_texture_deletes();
  EXPECT_TRUE(gpu.destroyed.count(blank));
  EXPECT_EQ(free_pooled_texture_count(), 0u);
}

TEST_F(PreviewBlank, AFreeObjectOfItsSizeServesAtOnce) {
  decoded();
  frame();
  const uint32_t blank = gpu.make_one();
  flush_texture_deletes();  // the blank is free before the preview looks again
  frame();
  EXPECT_TRUE(taken_in());
  EXPECT_EQ(app.preview_lru.entries.at(path).texture->id, blank);
}

// However many thumbnails the pool holds: the preview's object is its own.
TEST_F(PreviewBlank, ABlankIsOrderedForItAlsoWhenThePoolIsFull) {
  std::vector<TextureHandle> thumbnails;
  for (size_t i = 0; i < kTexturePoolLimit; ++i)
    thumbnails.push_back(upload_pooled_texture(test::filled_image(8, 8, 90), "thumbnail"));
  flush_texture_deletes();
  ASSERT_TRUE(gpu.orders.empty());  // no room left for the pool's own
  decoded();
  frame();
  ASSERT_EQ(gpu.orders.size(), 1u);
  const uint32_t blank = gpu.make_one();
  frame();
  ASSERT_TRUE(taken_in());
  EXPECT_EQ(app.preview_lru.entries.at(path).texture->id, blank);
  EXPECT_EQ(gpu.creates, kTexturePoolLimit);  // the thumbnails' only
}

// Nothing waits for a blank that will not come: the object is then made here.
struct NoBlankToCome : PreviewBlank {
  void made_here_once(void (*stop)(Maker&)) {
    decoded();
    frame();
    ASSERT_EQ(gpu.orders.size(), 1u);
    stop(gpu);
    frame();
    EXPECT_TRUE(taken_in());
    EXPECT_EQ(gpu.creates, 1u);
    EXPECT_TRUE(app.held_previews.empty());
  }
};

TEST_F(NoBlankToCome, AfterTheMakerFailedToMakeIt) {
  made_here_once([](Maker& m) { m.make_one(/*fail=*/true); });
}

TEST_F(NoBlankToCome, OnceTheMakerHasEnded) {
  made_here_once([](Maker& m) { m.running = false; });
}

TEST_F(PreviewBlank, OpeningAFolderDropsThoseOfTheFolderLeft) {
  decoded();
  frame();
  ASSERT_EQ(app.held_previews.size(), 1u);
  open_folder(app, "/nonexistent/shoot");
  EXPECT_TRUE(app.held_previews.empty());
  test::wait_folder_reads_ended();
}

TEST_F(PreviewBlank, AFailedDecodeWaitsForNothing) {
  app.pending_previews.insert(path);
  app.preview_tx.send(DecodeResult{path, nullptr, "illisible", nullptr});
  poll_decoded(app);
  EXPECT_TRUE(app.failed_previews.count(path));
  EXPECT_TRUE(app.pending_previews.empty());
  EXPECT_TRUE(gpu.orders.empty());
}

}  // namespace
}  // namespace vt
