// What a frame of develop edits leaves in the application state.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "state/app_state.h"
#include "develop/develop.h"
#include "state/develop_edits.h"
#include "state/develop_textures.h"
#include "panels/evaluation.h"

namespace vt {
namespace {

using std::chrono::milliseconds;

// Stands in for a NaN read from a sidecar, to show that a NaN setting does not force a rebuild on
// every frame.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each test gets a fresh AppState and works on one photo path.
struct DevelopState : ::testing::Test {
  AppState app;
  const std::string path = "/photos/a.jpg";

  DevelopTexture some_texture() {
    // 2 × 2 pixels at 4 bytes each gives the 16 bytes. The texture is paired with default
    // settings.
    ColorImage img{2, 2, std::vector<uint8_t>(16, 200)};
    return {AdjustParams{}, upload_texture(img, "x")};
  }
};

TEST_F(DevelopState, SliderGroupsCoverTheSettingsInOrder) {
  const auto& g = develop_groups();
  EXPECT_STREQ(g[0].title, "LUMIÈRE");
  EXPECT_STREQ(g[1].title, "COULEUR");
  EXPECT_STREQ(g[2].title, "PRÉSENCE");
  // With groups starting at 6 and 10 and 13 sliders in all, contiguous groups hold 6, 4 and 3.
  EXPECT_EQ(g[0].count + g[1].count + g[2].count, 13u);
  EXPECT_EQ(g[1].first, 6u);
  EXPECT_EQ(g[2].first, 10u);
}

TEST_F(DevelopState, ChangeSetsOnlyTheXmpFlag) {
  // The last change is set an hour back, so the GE check proves the store stamped the time anew.
  app.last_develop_change = Clock::now() - std::chrono::hours(1);
  const Instant before = Clock::now();
  AdjustParams w;
  w.brightness = 0.5f;
  store_develop_change(app, path, w);
  EXPECT_TRUE(app.xmp_dirty);
  // A develop change marks only the XMP output. sidecar_dirty stays false.
  EXPECT_FALSE(app.sidecar_dirty);
  EXPECT_GE(app.last_develop_change, before);
  ASSERT_TRUE(app.develop.count(path));
  EXPECT_EQ(app.develop[path].brightness, 0.5f);
}

TEST_F(DevelopState, NonNeutralChangeKeepsTheFullSizeDevelop) {
  app.develop_hi[path] = some_texture();
  AdjustParams w;
  w.shadows = -20;
  store_develop_change(app, path, w);
  EXPECT_TRUE(app.develop_hi.count(path));  // the loupe replaces it once the sliders are still
}

TEST_F(DevelopState, BackToZeroRemovesTheEntries) {
  AdjustParams old;
  old.contrast = 12;
  app.develop[path] = old;
  app.develop[path + "2"] = old;
  app.develop_hi[path] = some_texture();
  app.develop_hi[path + "2"] = some_texture();
  // Neutral settings erase this photo's develop and full-size entries, yet still mark the XMP as
  // dirty so the sidecar loses the old settings.
  store_develop_change(app, path, AdjustParams{});
  EXPECT_FALSE(app.develop.count(path));
  EXPECT_FALSE(app.develop_hi.count(path));
  EXPECT_TRUE(app.xmp_dirty);
  // Other photos keep theirs.
  EXPECT_TRUE(app.develop.count(path + "2"));
  EXPECT_TRUE(app.develop_hi.count(path + "2"));
}

TEST_F(DevelopState, QuickDevelopMadeOncePerSettings) {
  ColorImage small{4, 2, std::vector<uint8_t>(32, 100)};
  app.small_images[path] = std::make_shared<const ColorImage>(small);
  AdjustParams w;
  w.brightness = 0.5f;
  refresh_develop_lo(app, path, w);
  ASSERT_TRUE(app.develop_lo.count(path));
  TextureHandle first = app.develop_lo[path].texture;
  ASSERT_TRUE(first);
  // The lo texture keeps the small copy's 4 × 2 size and is named from the path and the settings'
  // debug text.
  EXPECT_EQ(first->name, "manual::lo::" + path + "::" + adjust_params_debug(w));
  EXPECT_EQ(first->width, 4u);
  EXPECT_EQ(first->height, 2u);

  refresh_develop_lo(app, path, w);
  EXPECT_EQ(app.develop_lo[path].texture, first);  // same settings: kept

  // A NaN read from a sidecar matches its own develop and is not redone each frame.
  w.tint = kNaN;
  refresh_develop_lo(app, path, w);
  TextureHandle with_nan = app.develop_lo[path].texture;
  // Under == a NaN never equals itself, so keeping the texture on the second call shows that the
  // settings comparison treats the NaN as matching.
  EXPECT_NE(with_nan, first);
  refresh_develop_lo(app, path, w);
  EXPECT_EQ(app.develop_lo[path].texture, with_nan);
}

TEST_F(DevelopState, QuickDevelopNeedsTheSmallCopy) {
  AdjustParams w;
  w.whites = 30;
  // Without a small copy nothing is built and false is returned. No entry is added and no preview
  // is requested.
  EXPECT_FALSE(refresh_develop_lo(app, path, w));
  EXPECT_FALSE(app.develop_lo.count(path));
  EXPECT_FALSE(app.pending_previews.count(path));  // the caller decides whether to ask
}

// The preference runs lo, then full-size, then the preview cache, then the thumbnail. Each step
// adds a better source and checks that it wins, and with none of them the result is nullptr.
TEST_F(DevelopState, PreviewTexturePreference) {
  EXPECT_EQ(develop_preview_texture(app, path), nullptr);
  app.thumb_textures[path] = some_texture().texture;
  EXPECT_EQ(develop_preview_texture(app, path), app.thumb_textures[path]);
  app.preview_lru.insert(path, some_texture().texture);
  EXPECT_EQ(develop_preview_texture(app, path), app.preview_lru.entries[path].texture);
  app.develop_hi[path] = some_texture();
  EXPECT_EQ(develop_preview_texture(app, path), app.develop_hi[path].texture);
  app.develop_lo[path] = some_texture();
  EXPECT_EQ(develop_preview_texture(app, path), app.develop_lo[path].texture);
}

TEST(DevelopSettleWake, WakesOnceTheSlidersHaveBeenStill) {
  const Instant t0 = Clock::now();
  struct Case {
    int since_ms;
    RepaintPlan plan;
  } cases[] = {
      {0, RepaintPlan::after(41)},
      {10, RepaintPlan::after(31)},
      {40, RepaintPlan::after(1)},
      {43, RepaintPlan::after(1)},  // the loupe may just have missed it
      {46, RepaintPlan::idle()},
      {5000, RepaintPlan::idle()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(develop_settle_wake(t0, t0 + milliseconds(c.since_ms)), c.plan) << c.since_ms;
}

TEST(StarClick, TheRatedStarClearsTheRating) {
  struct Case {
    uint8_t stars, clicked, result;
  } cases[] = {{3, 3, 0}, {3, 4, 4}, {3, 1, 1}, {0, 1, 1}, {5, 5, 0}, {1, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(star_click_rating(c.stars, c.clicked), c.result);
}

}  // namespace
}  // namespace vt
