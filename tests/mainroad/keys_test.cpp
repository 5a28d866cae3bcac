/*
 * Drives the whole keyboard path against an AppState. The local frame helper records presses into
 * a KeyFrame, builds the queue and applies each KeyAction in turn, so a later action sees what an
 * earlier one changed. The loupe_prefetch tests then check which previews and EXIF reads land in
 * pending_previews and pending_exif around the current photo.
 */
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include "app/frame_steps.h"
#include "app/key_capture.h"
#include "fixture.h"

namespace vt {
namespace {

using test::photo;
using test::show_photos;

// One frame of keys applied to the state, as the keyboard step does.
void frame(AppState& app, std::initializer_list<int> keys, int mods = 0) {
  KeyFrame f;
  for (int k : keys) record_key_event(f, k, GLFW_PRESS, mods);
  // Shift comes only from mods here, and the row step from app.thumb_size.
  for (const KeyAction& a : build_key_queue(f, f.shift, app.view_mode, app.thumb_size))
    apply_key_action(app, a);
}

TEST(Keys, MoveThenConfirmInOneFrameOpensTheLoupeOnTheNewPhoto) {
  AppState app;
  show_photos(app, 10);
  // Enter is listed first, but the queue puts Move before Confirm, so the loupe opens on photo 1.
  frame(app, {GLFW_KEY_ENTER, GLFW_KEY_RIGHT});
  EXPECT_EQ(app.current, 1u);
  EXPECT_EQ(app.view_mode, ViewMode::Loupe);
}

TEST(Keys, GridRowStepWrapsAndLoupeIgnoresUpDown) {
  AppState app;
  show_photos(app, 10);
  app.current = 8;
  // With ten photos the step is 6: 8 + 6 = 14 wraps to 4; next, 2 − 6 = −4 wraps to 6.
  frame(app, {GLFW_KEY_DOWN});
  EXPECT_EQ(app.current, 4u);
  app.current = 2;
  frame(app, {GLFW_KEY_UP});
  EXPECT_EQ(app.current, 6u);
  app.view_mode = ViewMode::Loupe;
  // The loupe queues no Up or Down, so current stays at 6.
  frame(app, {GLFW_KEY_UP});
  frame(app, {GLFW_KEY_DOWN});
  EXPECT_EQ(app.current, 6u);
}

TEST(Keys, ConfirmAndBackSwitchViews) {
  AppState app;  // nothing displayed: Enter still opens the loupe
  frame(app, {GLFW_KEY_SPACE});
  EXPECT_EQ(app.view_mode, ViewMode::Loupe);
  app.strip_burst = std::vector<std::string>{photo(0), photo(1)};
  // Confirm in the loupe returns to the grid and drops the open burst.
  frame(app, {GLFW_KEY_ENTER});
  EXPECT_EQ(app.view_mode, ViewMode::Grid);
  EXPECT_FALSE(app.strip_burst.has_value());
  frame(app, {GLFW_KEY_ESCAPE});  // nothing in the grid
  EXPECT_EQ(app.view_mode, ViewMode::Grid);
  app.view_mode = ViewMode::Loupe;
  app.strip_burst = std::vector<std::string>{photo(0), photo(1)};
  frame(app, {GLFW_KEY_ESCAPE});
  EXPECT_EQ(app.view_mode, ViewMode::Grid);
  EXPECT_FALSE(app.strip_burst.has_value());
}

TEST(Keys, CropToolStartsAtZoomOneCommitsAndCancels) {
  AppState app;
  app.view_mode = ViewMode::Loupe;
  frame(app, {GLFW_KEY_R});  // no current photo: nothing
  EXPECT_FALSE(app.crop_mode);
  show_photos(app, 3);
  app.view_mode = ViewMode::Grid;
  frame(app, {GLFW_KEY_R});  // nothing outside the loupe
  EXPECT_FALSE(app.crop_mode);
  app.view_mode = ViewMode::Loupe;
  app.zoom = 4.0f;
  app.pan_x = 12.0f;
  const CropRect earlier{0.1f, 0.1f, 0.9f, 0.9f};
  app.crops[photo(0)] = earlier;
  // With a photo in the loupe, R resets zoom to 1 and pan to 0 and starts crop_edit from the
  // stored crop, with no aspect.
  frame(app, {GLFW_KEY_R});
  EXPECT_TRUE(app.crop_mode);
  EXPECT_EQ(app.zoom, 1.0f);
  EXPECT_EQ(app.pan_x, 0.0f);
  EXPECT_FLOAT_EQ(app.crop_edit.left, 0.1f);
  EXPECT_FALSE(app.crop_aspect.has_value());
  app.crop_edit = CropRect{0.2f, 0.2f, 0.8f, 0.8f};
  frame(app, {GLFW_KEY_ESCAPE});  // leaves the tool, keeps the earlier crop
  EXPECT_FALSE(app.crop_mode);
  EXPECT_EQ(app.crop_handle, 255);
  EXPECT_FLOAT_EQ(app.crops.at(photo(0)).left, 0.1f);
  EXPECT_EQ(app.view_mode, ViewMode::Loupe);
  frame(app, {GLFW_KEY_R});
  app.crop_edit = CropRect{0.2f, 0.2f, 0.8f, 0.8f};
  frame(app, {GLFW_KEY_ENTER});  // stores it
  // Committing leaves the tool but stays in the loupe; Enter does not fall through to Confirm.
  EXPECT_FALSE(app.crop_mode);
  EXPECT_FLOAT_EQ(app.crops.at(photo(0)).left, 0.2f);
  EXPECT_EQ(app.view_mode, ViewMode::Loupe);
}

TEST(Keys, DigitsRateAndShiftDigitsLabel) {
  AppState app;
  show_photos(app, 2);
  frame(app, {GLFW_KEY_4});
  EXPECT_EQ(app.metas.at(photo(0)).stars, 4);
  frame(app, {GLFW_KEY_0});
  EXPECT_EQ(app.metas.at(photo(0)).stars, 0);
  frame(app, {GLFW_KEY_3}, GLFW_MOD_SHIFT);
  EXPECT_EQ(app.metas.at(photo(0)).color, 3);
  EXPECT_EQ(app.metas.at(photo(0)).stars, 0);
  // Shift+3 again on a photo labelled 3 clears the label, so it toggles, while the stars stay at
  // 0.
  frame(app, {GLFW_KEY_3}, GLFW_MOD_SHIFT);
  EXPECT_FALSE(app.metas.at(photo(0)).color.has_value());
}

TEST(Keys, F2OpensRenameAndLeavesItOpen) {
  AppState app;
  frame(app, {GLFW_KEY_F2});
  EXPECT_TRUE(app.rename_open);
  // A second F2 does not close it.
  frame(app, {GLFW_KEY_F2});
  EXPECT_TRUE(app.rename_open);
}

TEST(LoupePrefetch, NeighboursOnlyOnceThePreviewIsCached) {
  AppState app;
  show_photos(app, 5);
  app.view_mode = ViewMode::Grid;
  loupe_prefetch(app);
  EXPECT_TRUE(app.pending_previews.empty());
  app.view_mode = ViewMode::Loupe;
  // Until the current preview is cached, only photo 0's preview and EXIF are requested.
  loupe_prefetch(app);
  EXPECT_EQ(app.pending_previews, (std::unordered_set<std::string>{photo(0)}));
  EXPECT_EQ(app.pending_exif, (std::unordered_set<std::string>{photo(0)}));
  app.pending_previews.clear();
  app.preview_lru.insert(photo(0), upload_texture(*test::tiny_image(), "preview::" + photo(0)));
  loupe_prefetch(app);  // positions 1 and 2 only: no wrapping before the first photo
  // Once it is cached, the next two positions get previews; EXIF is asked for the current photo
  // and both of them.
  EXPECT_EQ(app.pending_previews, (std::unordered_set<std::string>{photo(1), photo(2)}));
  EXPECT_EQ(app.pending_exif, (std::unordered_set<std::string>{photo(0), photo(1), photo(2)}));
}

TEST(LoupePrefetch, FollowsTheBurstOpenInTheStrip) {
  AppState app;
  show_photos(app, 5);
  app.view_mode = ViewMode::Loupe;
  app.strip_burst = std::vector<std::string>{photo(3), photo(4)};
  app.strip_index = 1;
  // With a burst open, the photo to prefetch comes from the strip: index 1 is photo 4, not
  // app.current's photo 0.
  loupe_prefetch(app);
  EXPECT_EQ(app.pending_previews, (std::unordered_set<std::string>{photo(4)}));
  app.pending_previews.clear();
  app.strip_index = 7;  // beyond the burst: nothing is asked for
  loupe_prefetch(app);
  EXPECT_TRUE(app.pending_previews.empty());
}

}  // namespace
}  // namespace vt
