/*
 * Checks the loupe's zoom and pan arithmetic against hand-worked numbers. It covers wheel zoom
 * about a pointer, the stepped zoom buttons and their percentage label, fitting a possibly cropped
 * texture into the view with the pan clamped per axis, and the drop shadow. Every case shares one
 * view, so expected positions are worked out from its centre.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "views/loupe_geometry.h"

namespace vt {
namespace {

const RectF kView{100, 50, 1100, 850};  // 1000 × 800, centre (600, 450)

TEST(ZoomAbout, WheelCases) {
  struct Case {
    const char* name;
    ZoomPan before;
    float dy;
    Vec2f anchor;
    float zoom, pan_x, pan_y;
  };
  // With the anchor taken relative to the centre as a, the new pan is a − (a − pan) · ratio and
  // the ratio is e^(0.005 · dy). For example, 200 − 200 · 1.6487 = −129.74. When the zoom is
  // already at 1 or 20 and would leave that range, the pan is left as it was.
  const Case cases[] = {
      // e^0.5 = 1.6487213; 200 · (1 − 1.6487213) = −129.74426
      {"up 100 at 1, pointer 200 right", {1, {0, 0}}, 100, {800, 450}, 1.6487213f, -129.74426f, 0},
      {"down at 1 is clamped, nothing moves", {1, {30, 0}}, -100, {800, 450}, 1, 30, 0},
      {"up at 20 is clamped", {20, {5, 7}}, 50, {700, 300}, 20, 5, 7},
      // ratio e^(0.005·138.62944) = 2; anchor on the centre only scales the pan
      {"about the centre doubles the pan", {2, {10, -4}}, 138.62944f, {600, 450}, 4, 20, -8},
  };
  for (const auto& c : cases) {
    const ZoomPan out = zoom_about(c.before, c.dy, c.anchor, kView.centre());
    EXPECT_NEAR(out.zoom, c.zoom, 1e-4) << c.name;
    EXPECT_NEAR(out.pan.x, c.pan_x, 1e-3) << c.name;
    EXPECT_NEAR(out.pan.y, c.pan_y, 1e-3) << c.name;
  }
}

TEST(ZoomAbout, PointUnderPointerStaysPut) {
  const ZoomPan before{1.5f, {40, -25}};
  const Vec2f p{870, 260}, c = kView.centre();
  const ZoomPan after = zoom_about(before, 60, p, c);
  // Image coordinate under p, relative to the image centre and unscaled.
  const float u0 = (p.x - c.x - before.pan.x) / before.zoom;
  const float v0 = (p.y - c.y - before.pan.y) / before.zoom;
  const float u1 = (p.x - c.x - after.pan.x) / after.zoom;
  const float v1 = (p.y - c.y - after.pan.y) / after.zoom;
  EXPECT_GT(after.zoom, before.zoom);
  EXPECT_NEAR(u0, u1, 1e-3);
  EXPECT_NEAR(v0, v1, 1e-3);
}

TEST(ZoomBox, StepsAndLabel) {
  // Each in-step multiplies by 1.18 and each out-step divides by it, within 1 to 20. So 19 · 1.18
  // = 22.42 comes out as 20, and 1.05 / 1.18 ≈ 0.89 comes out as 1.
  EXPECT_FLOAT_EQ(zoom_in_step(1.0f), 1.18f);
  EXPECT_NEAR(zoom_in_step(zoom_in_step(1.0f)), 1.3924f, 1e-6);
  EXPECT_FLOAT_EQ(zoom_out_step(1.05f), 1.0f);
  EXPECT_FLOAT_EQ(zoom_in_step(19.0f), 20.0f);
  EXPECT_EQ(zoom_label(1.18f), "118%");
  // The label rounds the zoom to a whole percent, so 139.24 shows as 139%.
  EXPECT_EQ(zoom_label(1.3924f), "139%");
  EXPECT_EQ(zoom_label(1.0f), "100%");
  EXPECT_EQ(zoom_label(20.0f), "2000%");
}

TEST(FitLoupe, CroppedPreviewFitsTheView) {
  // 2400 × 1600 cropped to its middle half: 1200 × 800 source, scale 0.8333.
  const auto fit = fit_loupe(kView, 2400, 1600, {0.25f, 0.25f, 0.75f, 0.75f}, {1, {0, 0}});
  ASSERT_TRUE(fit);
  EXPECT_NEAR(fit->image.width(), 1000.0f, 1e-3);
  EXPECT_NEAR(fit->image.height(), 666.6667f, 1e-3);
  EXPECT_NEAR(fit->image.x0, 100.0f, 1e-3);
  // The scale is min(1000 / 1200, 800 / 800) = 0.8333, which leaves 666.67 of height. That height
  // is centred vertically on 450.
  EXPECT_NEAR(fit->image.y0, 450.0f - 333.3333f, 1e-3);
}

TEST(FitLoupe, PanIsClampedPerAxis) {
  struct Case {
    const char* name;
    float zoom;
    Vec2f pan;
    float pan_x, pan_y;
  };
  // 600 × 400 in 1000 × 800: fitted 1000 × 666.67 at zoom 1.
  const Case cases[] = {
      {"at zoom 1 the pan is undone", 1, {300, 200}, 0, 0},
      // zoom 2: 2000 × 1333.33, margins 500 and 266.67
      {"within range is kept", 2, {-120, 90}, -120, 90},
      {"beyond range is clamped", 2, {900, -900}, 500, -266.6667f},
      // zoom 1.1: 1100 × 733.3: taller than nothing, wider by 100 → x within ±50, y forced 0
      {"an axis smaller than the view is centred", 1.1f, {80, 40}, 50, 0},
  };
  for (const auto& c : cases) {
    const auto fit = fit_loupe(kView, 600, 400, {}, {c.zoom, c.pan});
    ASSERT_TRUE(fit) << c.name;
    EXPECT_NEAR(fit->pan.x, c.pan_x, 1e-3) << c.name;
    EXPECT_NEAR(fit->pan.y, c.pan_y, 1e-3) << c.name;
    // The drawn image stays centred on the view centre moved by the clamped pan.
    EXPECT_NEAR(fit->image.centre().x, 600 + c.pan_x, 1e-3) << c.name;
    EXPECT_NEAR(fit->image.centre().y, 450 + c.pan_y, 1e-3) << c.name;
  }
}

TEST(FitLoupe, NothingToDrawIsNotDrawn) {
  const CropRect full;
  EXPECT_FALSE(fit_loupe({0, 0, 0, 300}, 600, 400, full, {}));           // no width
  EXPECT_FALSE(fit_loupe({0, 300, 500, 100}, 600, 400, full, {}));       // negative height
  EXPECT_FALSE(fit_loupe(kView, 0, 400, full, {}));                      // empty texture
  EXPECT_FALSE(fit_loupe(kView, 600, 400, {0.5f, 0, 0.5f, 1}, {}));      // zero-width crop
  EXPECT_FALSE(fit_loupe(kView, 600, 400, {0.7f, 0, 0.2f, 1}, {}));      // mirrored crop
  // A non-finite pan component is reset to 0 instead of making the fit fail.
  const auto nan_pan = fit_loupe(kView, 600, 400, full, {3, {NAN, 10}});
  ASSERT_TRUE(nan_pan);
  EXPECT_EQ(nan_pan->pan.x, 0.0f);
}

TEST(FitLoupe, ShadowStaysInsideTheView) {
  // Here the top ends up 20 below the given one (100 → 120). Every other edge is cut back to the
  // view's edge.
  const RectF s = loupe_shadow({50, 100, 1200, 840}, kView);
  EXPECT_FLOAT_EQ(s.x0, 100);
  EXPECT_FLOAT_EQ(s.y0, 120);
  EXPECT_FLOAT_EQ(s.x1, 1100);
  EXPECT_FLOAT_EQ(s.y1, 850);
}

}  // namespace
}  // namespace vt
