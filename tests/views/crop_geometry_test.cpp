#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "views/crop_geometry.h"
#include "views/loupe_geometry.h"

namespace vt {
namespace {

// A 3:2 photo shown as 600 × 400 points at (100, 50).
const RectF kImage{100, 50, 700, 450};
constexpr float W = 600, H = 400;

void expect_crop(const CropRect& got, const CropRect& want, const char* name) {
  EXPECT_NEAR(got.left, want.left, 1e-5) << name;
  EXPECT_NEAR(got.top, want.top, 1e-5) << name;
  EXPECT_NEAR(got.right, want.right, 1e-5) << name;
  EXPECT_NEAR(got.bottom, want.bottom, 1e-5) << name;
}

void expect_in_frame(const CropRect& c, const char* name) {
  for (float v : {c.left, c.top, c.right, c.bottom}) {
    EXPECT_TRUE(std::isfinite(v)) << name;
    EXPECT_GE(v, 0.0f) << name;
    EXPECT_LE(v, 1.0f) << name;
  }
  EXPECT_LE(c.left, c.right) << name;
  EXPECT_LE(c.top, c.bottom) << name;
}

TEST(CropHandles, Picking) {
  const CropRect half{0.25f, 0.25f, 0.75f, 0.75f};  // corners (250,150) (550,150) (250,350) (550,350)
  const CropRect tiny{0.5f, 0.5f, 0.51f, 0.51f};    // corners 6 × 4 points apart
  struct Case {
    const char* name;
    CropRect c;
    Vec2f p;
    CropHandle want;
  };
  const Case cases[] = {
      {"on the top-left corner", half, {250, 150}, CropHandle::TopLeft},
      {"13.9 from the top-right", half, {550, 163.9f}, CropHandle::TopRight},
      {"14 from the bottom-left is too far, but inside", half, {264, 350}, CropHandle::Move},
      {"near the bottom-right, outside", half, {558, 358}, CropHandle::BottomRight},
      {"inside, away from corners", half, {400, 250}, CropHandle::Move},
      {"on an edge counts as inside", half, {400, 150.0f}, CropHandle::Move},
      {"outside and far", half, {150, 400}, CropHandle::None},
      {"near every corner of a tiny crop: top-left first", tiny, {404, 251}, CropHandle::TopLeft},
  };
  for (const auto& c : cases) EXPECT_EQ(pick_crop_handle(c.c, kImage, c.p), c.want) << c.name;
}

TEST(CropDrag, Rules) {
  struct Case {
    const char* name;
    CropRect start;
    CropHandle handle;
    Vec2f delta;  // points over the 600 × 400 image
    std::optional<float> aspect;
    CropRect want;
  };
  const Case cases[] = {
      {"move keeps the size", {0.2f, 0.2f, 0.6f, 0.5f}, CropHandle::Move, {60, 40}, {},
       {0.3f, 0.3f, 0.7f, 0.6f}},
      {"move stops at the frame", {0.2f, 0.2f, 0.6f, 0.5f}, CropHandle::Move, {600, -400}, {},
       {0.6f, 0.0f, 1.0f, 0.3f}},
      {"move ignores the ratio", {0.2f, 0.2f, 0.6f, 0.5f}, CropHandle::Move, {-30, 0}, 1.0f,
       {0.15f, 0.2f, 0.55f, 0.5f}},
      {"top-left towards the opposite corner stops at 0.05", {0.2f, 0.2f, 0.6f, 0.5f},
       CropHandle::TopLeft, {500, 500}, {}, {0.55f, 0.45f, 0.6f, 0.5f}},
      {"bottom-right past the frame stops at 1", {0.2f, 0.2f, 0.6f, 0.5f},
       CropHandle::BottomRight, {500, 500}, {}, {0.2f, 0.2f, 1.0f, 1.0f}},
      {"top-right", {0.2f, 0.2f, 0.6f, 0.5f}, CropHandle::TopRight, {60, -40}, {},
       {0.2f, 0.1f, 0.7f, 0.5f}},
      {"bottom-left", {0.2f, 0.2f, 0.6f, 0.5f}, CropHandle::BottomLeft, {-60, 40}, {},
       {0.1f, 0.2f, 0.6f, 0.6f}},
      // 1:1 on 3:2 from (0,0,0.5,0.5), r → 0.6: h = 600·0.6 / 400 = 0.9, w = 400·0.9 / 600 = 0.6
      {"bottom-right at 1:1 stays square in pixels", {0, 0, 0.5f, 0.5f}, CropHandle::BottomRight,
       {60, 0}, 1.0f, {0, 0, 0.6f, 0.9f}},
      // 1:1, top-left to l = 0.5: h = 600·0.5/400 = 0.75, t = 1 − 0.75; w = 400·0.75/600 = 0.5
      {"top-left at 1:1 moves the top", {0.4f, 0, 1, 1}, CropHandle::TopLeft, {60, 0}, 1.0f,
       {0.5f, 0.25f, 1, 1}},
      {"no handle, no change", {0.2f, 0.2f, 0.6f, 0.5f}, CropHandle::None, {60, 40}, {},
       {0.2f, 0.2f, 0.6f, 0.5f}},
  };
  for (const auto& c : cases) {
    const CropRect got = drag_crop(c.start, c.handle, c.delta, W, H, c.aspect);
    expect_crop(got, c.want, c.name);
  }
}

TEST(CropDrag, NarrowFixedRatioThenCornerStaysInFrame) {
  // 2:3 on a 16:1 panorama: the height clamps to 1 and the width comes back as
  // 100 · 0.6667 / 1600 = 0.0417, under the minimum, against the left edge. A
  // later top-left drag must not push the left edge below 0.
  CropRect c = drag_crop({0, 0, 0.5f, 0.5f}, CropHandle::BottomRight, {0, 0}, 1600, 100,
                         0.6666667f);
  EXPECT_NEAR(c.right, 0.0416667f, 1e-6);
  expect_in_frame(c, "after the ratio step");
  c = drag_crop(c, CropHandle::TopLeft, {-5, -5}, 1600, 100, std::nullopt);
  expect_in_frame(c, "after a top-left drag");
  c = drag_crop(c, CropHandle::BottomLeft, {3, 3}, 1600, 100, std::nullopt);
  expect_in_frame(c, "after a bottom-left drag");
}

TEST(CropDrag, DegenerateInputsChangeNothing) {
  const CropRect c{0.2f, 0.2f, 0.6f, 0.5f};
  expect_crop(drag_crop(c, CropHandle::BottomRight, {10, 10}, 0, 400, {}), c, "no width");
  expect_crop(drag_crop(c, CropHandle::Move, {NAN, 10}, 600, 400, {}), c, "NaN delta");
  expect_crop(drag_crop(c, CropHandle::TopLeft, {INFINITY, 0}, 600, 400, {}), c, "inf delta");
}

TEST(CropRatio, RefitOnA600x400Photo) {
  struct Case {
    const char* name;
    CropRect start;
    float k;
    CropRect want;
  };
  const Case cases[] = {
      {"1:1 full frame: full-height square at the left", {}, 1.0f, {0, 0, 0.666667f, 1}},
      // h = 600 / (1.7777778 · 400) = 0.84375; w = 400 · 1.7777778 · 0.84375 / 600 = 1
      {"16:9 full frame", {}, 1.7777778f, {0, 0, 1, 0.84375f}},
      // h = 600 / (1.5 · 400) = 1, w = 400 · 1.5 / 600 = 1
      {"3:2 on a 3:2 photo changes nothing", {}, 1.5f, {0, 0, 1, 1}},
      // h = 600·0.3/(0.6666667·400) = 0.675; b = min(1, 0.5 + 0.675) = 1; w = 400·0.6667·0.5/600
      {"2:3 low in the frame is cut at the bottom", {0.1f, 0.5f, 0.4f, 0.9f}, 0.6666667f,
       {0.1f, 0.5f, 0.1f + 0.2222222f, 1}},
  };
  for (const auto& c : cases) expect_crop(refit_crop(c.start, c.k, W, H), c.want, c.name);
}

TEST(CropNormalise, OutsideRectanglesBecomeEditable) {
  struct Case {
    const char* name;
    CropRect in;
    CropRect want;
  };
  const Case cases[] = {
      {"a valid crop is kept", {0.1f, 0.2f, 0.8f, 0.9f}, {0.1f, 0.2f, 0.8f, 0.9f}},
      {"narrower than 0.05 is widened", {0.5f, 0.2f, 0.52f, 0.9f}, {0.5f, 0.2f, 0.55f, 0.9f}},
      {"narrow at the far edge widens inwards", {0.99f, 0.97f, 1.0f, 1.0f},
       {0.95f, 0.95f, 1.0f, 1.0f}},
      {"out of order is put in order", {0.8f, 0.9f, 0.1f, 0.2f}, {0.1f, 0.2f, 0.8f, 0.9f}},
      {"out of range is clamped", {-0.5f, 0.1f, 1.5f, 2.0f}, {0.0f, 0.1f, 1.0f, 1.0f}},
      {"non-finite values fall back to the frame", {NAN, INFINITY, 0.5f, NAN},
       {0.0f, 0.0f, 0.5f, 1.0f}},
      {"a point becomes the minimum square", {0.3f, 0.3f, 0.3f, 0.3f},
       {0.3f, 0.3f, 0.35f, 0.35f}},
  };
  for (const auto& c : cases) {
    const CropRect got = normalise_crop(c.in);
    expect_crop(got, c.want, c.name);
    // With the minimum sides every corner rule has a usable range.
    EXPECT_GE(got.right - got.left, kMinCropSide - 1e-6f) << c.name;
    EXPECT_GE(got.bottom - got.top, kMinCropSide - 1e-6f) << c.name;
  }
}

TEST(CropFullFrame, WithinAThousandth) {
  EXPECT_TRUE(is_full_frame({}));
  EXPECT_TRUE(is_full_frame({0.0005f, 0, 1, 0.9995f}));
  EXPECT_FALSE(is_full_frame({0.002f, 0, 1, 1}));
  EXPECT_FALSE(is_full_frame({0, 0, 1, 0.998f}));
}

TEST(FitCropped, CellRegion) {
  const RectF box{0, 0, 200, 200};
  const auto full = fit_cropped(box, 400, 300, {});
  ASSERT_TRUE(full);
  EXPECT_FLOAT_EQ(full->rect.x0, 0);
  EXPECT_FLOAT_EQ(full->rect.y0, 25);
  EXPECT_FLOAT_EQ(full->rect.x1, 200);
  EXPECT_FLOAT_EQ(full->rect.y1, 175);
  // Left half of 400 × 300 is 200 × 300: fitted 133.3 × 200, centred.
  const auto half = fit_cropped(box, 400, 300, {0, 0, 0.5f, 1});
  ASSERT_TRUE(half);
  EXPECT_NEAR(half->rect.width(), 133.3333f, 1e-3);
  EXPECT_FLOAT_EQ(half->rect.height(), 200);
  EXPECT_NEAR(half->rect.x0, 33.3333f, 1e-3);
  EXPECT_FLOAT_EQ(half->uv.right, 0.5f);
  EXPECT_FALSE(fit_cropped(box, 0, 300, {}));
  EXPECT_FALSE(fit_cropped(box, 400, 300, {0.5f, 0, 0.5f, 1}));
}

// The central views of a 900 × 600, a 1400 × 900 and a 1920 × 1080 window, and
// one 600 wide, with the hint 308 × 13: the photo's box lies 14 inside the view,
// 14 below the buttons (one row, or two in the narrow view) and 14 above the
// zoom box or the hint, whichever is higher.
TEST(CropPhotoBox, ClearOfTheControlsWithRoomForTheHandles) {
  const Vec2f hint{308, 13};
  struct Case {
    RectF view, box;
  };
  const Case cases[] = {
      // Two rows of buttons end at 112 + 10 + 28 + 22; the hint above the zoom box at 448 − 50 − 6 − 13.
      {{260, 112, 580, 448}, {274, 186, 566, 365}},
      // One row ends at 84 + 10 + 22; the zoom box's top at 748 − 50, above the hint's line.
      {{260, 84, 1080, 748}, {274, 130, 1066, 684}},
      {{260, 84, 1600, 928}, {274, 130, 1586, 864}},
      {{260, 84, 860, 700}, {274, 130, 846, 636}},  // the hint slid left of the zoom box
  };
  for (const Case& c : cases) {
    const RectF box = crop_photo_box(c.view, hint);
    EXPECT_FLOAT_EQ(box.x0, c.box.x0) << c.view.width();
    EXPECT_FLOAT_EQ(box.y0, c.box.y0) << c.view.width();
    EXPECT_FLOAT_EQ(box.x1, c.box.x1) << c.view.width();
    EXPECT_FLOAT_EQ(box.y1, c.box.y1) << c.view.width();

    // A 3:2 photo and a 2:3 one fitted there: every handle whole in the view,
    // below the buttons, above the hint and the zoom box, and picked where it is.
    const CropButtonPlaces places = crop_button_places(c.view);
    const float buttons_bottom = std::max(places.ratios[0].y, places.actions[0].y) + 22;
    const RectF zoom_box = zoom_box_rect(c.view);
    const float hint_top = crop_hint_pos(c.view, hint, zoom_box).y;
    for (Vec2f photo : {Vec2f{600, 400}, Vec2f{400, 600}}) {
      const auto fit = fit_loupe(box, photo.x, photo.y, {}, ZoomPan{});
      ASSERT_TRUE(fit);
      const CropRect edit{};
      const auto corners = crop_corners(edit, fit->image);
      const CropHandle handles[4] = {CropHandle::TopLeft, CropHandle::TopRight, CropHandle::BottomLeft,
                                     CropHandle::BottomRight};
      for (size_t i = 0; i < 4; ++i) {
        const Vec2f p = corners[i];
        EXPECT_GE(p.x - 4.5f, c.view.x0) << c.view.width();
        EXPECT_LE(p.x + 4.5f, c.view.x1) << c.view.width();
        EXPECT_GE(p.y - kCropHandleReach, buttons_bottom) << c.view.width();
        EXPECT_LE(p.y + kCropHandleReach, std::min(zoom_box.y0, hint_top)) << c.view.width();
        EXPECT_EQ(pick_crop_handle(edit, fit->image, p), handles[i]) << c.view.width();
      }
    }
  }
}

}  // namespace
}  // namespace vt
