/*
 * Drives compare and crop modes through AppState. toggle_compare enters compare from the displayed
 * list, or leaves it. Entering resets zoom, pan and crop mode; leaving clears the list and maps
 * the selected photo back to the grid's current index. start_crop_mode seeds an editable crop from
 * the stored one. commit_crop stores or removes the current photo's crop and marks the sidecar and
 * XMP dirty, while cancel_crop stores nothing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "state/app_state.h"
#include "views/compare.h"
#include "views/crop.h"
#include "support/shown_photos.h"

namespace vt {
namespace {

using test::photos;
using test::show;

TEST(CompareEnterLeave, FromTheDisplayedList) {
  AppState app;
  show(app, photos(5, "p"), 4);
  app.zoom = 3;
  app.pan_x = 12;
  app.crop_mode = true;
  toggle_compare(app);
  EXPECT_EQ(app.view_mode, ViewMode::Compare);
  EXPECT_EQ(app.compare_list, app.visible);
  EXPECT_EQ(app.compare_panes, 2u);
  EXPECT_EQ(app.compare_selected, 4u);
  EXPECT_EQ(app.compare_first, 3u);  // the last photo with the previous one on its left
  EXPECT_EQ(app.zoom, 1.0f);
  EXPECT_EQ(app.pan_x, 0.0f);
  EXPECT_FALSE(app.crop_mode);

  app.compare_selected = 3;
  toggle_compare(app);  // C again leaves
  EXPECT_EQ(app.view_mode, ViewMode::Grid);
  EXPECT_TRUE(app.compare_list.empty());
  // The selected index 3 is written back as current when leaving.
  EXPECT_EQ(app.current, 3u);
}

TEST(CompareEnterLeave, NeedsTwoPhotos) {
  AppState app;
  show(app, photos(1, "p"), 0);
  toggle_compare(app);
  EXPECT_EQ(app.view_mode, ViewMode::Grid);
  EXPECT_TRUE(app.compare_list.empty());
  AppState none;
  toggle_compare(none);
  EXPECT_EQ(none.view_mode, ViewMode::Grid);
}

TEST(CompareEnterLeave, HiddenBurstPhotoKeepsTheGridIndex) {
  AppState app;
  const auto burst = photos(4, "b");
  // Grouping shows only the burst's first photo and one other photo.
  show(app, {burst[0], "/f/z.jpg"}, 0);
  app.bursts = {burst};
  for (const auto& p : burst) app.burst_index[p] = 0;
  toggle_compare(app);
  ASSERT_EQ(app.view_mode, ViewMode::Compare);
  // The hidden burst photos still count: four panes, though only two photos are displayed.
  EXPECT_EQ(app.compare_panes, 4u);
  app.compare_selected = 2;  // not displayed
  app.current = 1;
  // Selected index 2 of the burst is not in the displayed list, so current keeps the value set
  // just before leaving.
  leave_compare(app);
  EXPECT_EQ(app.current, 1u);
  EXPECT_EQ(app.view_mode, ViewMode::Grid);
}

TEST(CompareView, FallsBackToTheGridWithoutTwoPhotos) {
  AppState app;
  app.view_mode = ViewMode::Compare;
  app.compare_list = {"/f/a.jpg"};
  compare_view(app);  // returns before touching the toolkit
  EXPECT_EQ(app.view_mode, ViewMode::Grid);
}

TEST(CropMode, StartsFromTheStoredCropNormalised) {
  AppState app;
  show(app, photos(2, "p"), 0);
  app.crops["/f/p0.jpg"] = {0.6f, 0.2f, 0.61f, 0.9f};  // as read from an XMP: too narrow
  app.crop_aspect = 1.5f;
  app.zoom = 4;
  app.pan_y = -30;
  start_crop_mode(app);
  EXPECT_TRUE(app.crop_mode);
  EXPECT_FLOAT_EQ(app.crop_edit.left, 0.6f);
  // The 0.01-wide stored crop is widened to the 0.05 minimum from its left edge: 0.6 + 0.05 =
  // 0.65.
  EXPECT_FLOAT_EQ(app.crop_edit.right, 0.65f);
  // Entering crop mode also drops any fixed ratio and resets zoom and pan, as the following checks
  // show.
  EXPECT_FALSE(app.crop_aspect);
  EXPECT_EQ(app.crop_handle, static_cast<uint8_t>(CropHandle::None));
  EXPECT_EQ(app.zoom, 1.0f);
  EXPECT_EQ(app.pan_y, 0.0f);

  app.current = 1;  // no stored crop: the full frame
  start_crop_mode(app);
  EXPECT_FLOAT_EQ(app.crop_edit.left, 0.0f);
  EXPECT_FLOAT_EQ(app.crop_edit.bottom, 1.0f);
}

TEST(CropMode, CommitStoresOrRemoves) {
  struct Case {
    const char* name;
    CropRect edit;
    bool stored;
  };
  const Case cases[] = {
      {"a crop is stored", {0, 0, 0.666667f, 1}, true},
      {"the full frame removes the crop", {0, 0, 1, 1}, false},
      {"within a thousandth of the frame removes it", {0.0005f, 0, 1, 0.9995f}, false},
  };
  for (const auto& c : cases) {
    AppState app;
    show(app, photos(2, "p"), 1);
    app.crops["/f/p1.jpg"] = {0.1f, 0.1f, 0.9f, 0.9f};
    app.crop_mode = true;
    app.crop_handle = static_cast<uint8_t>(CropHandle::Move);
    app.crop_edit = c.edit;
    commit_crop(app);
    EXPECT_FALSE(app.crop_mode) << c.name;
    EXPECT_EQ(app.crop_handle, static_cast<uint8_t>(CropHandle::None)) << c.name;
    // Both dirty flags are set whether the crop is stored or removed.
    EXPECT_TRUE(app.sidecar_dirty && app.xmp_dirty) << c.name;
    ASSERT_EQ(app.crops.count("/f/p1.jpg"), c.stored ? 1u : 0u) << c.name;
    if (c.stored) {
      EXPECT_FLOAT_EQ(app.crops["/f/p1.jpg"].right, c.edit.right) << c.name;
    }
  }
}

TEST(CropMode, CommitNeverStoresNonFiniteValues) {
  AppState app;
  show(app, photos(1, "p"), 0);
  app.crop_mode = true;
  app.crop_edit = {NAN, 0.2f, 0.7f, INFINITY};
  // Even with NaN and infinite edits a crop is stored, and every side of it is finite.
  commit_crop(app);
  const CropRect c = app.crops.at("/f/p0.jpg");
  for (float v : {c.left, c.top, c.right, c.bottom}) EXPECT_TRUE(std::isfinite(v));
}

TEST(CropMode, WithoutAPhotoOrCancelledNothingIsStored) {
  AppState app;
  app.crop_mode = true;
  app.crop_edit = {0.2f, 0.2f, 0.5f, 0.5f};
  // With no photo shown, the commit does nothing: crop mode stays on and nothing is marked dirty.
  commit_crop(app);
  EXPECT_TRUE(app.crop_mode);
  EXPECT_FALSE(app.sidecar_dirty);

  show(app, photos(1, "p"), 0);
  // Cancelling leaves crop mode without storing a crop or marking either file dirty.
  cancel_crop(app);
  EXPECT_FALSE(app.crop_mode);
  EXPECT_TRUE(app.crops.empty());
  EXPECT_FALSE(app.sidecar_dirty || app.xmp_dirty);
}

}  // namespace
}  // namespace vt
