// Histogram means and curves.
#include <gtest/gtest.h>

#include "panels/histogram_view.h"

namespace vt {
namespace {

Histogram flat_image(uint8_t r, uint8_t g, uint8_t b, uint32_t pixels) {
  Histogram h;
  h.bins[0][r / 4] = pixels;
  h.bins[1][g / 4] = pixels;
  h.bins[2][b / 4] = pixels;
  return h;
}

TEST(HistogramMeans, UniformImages) {
  struct Case {
    uint8_t r, g, b;
    uint32_t pr, pg, pb;
  } cases[] = {
      {255, 255, 255, 99, 99, 99},  // bin 63 weighs 254 / 255
      {0, 0, 0, 0, 0, 0},           // bin 0 weighs 2 / 255 → 0
      {128, 128, 128, 50, 50, 50},  // bin 32 weighs 130 / 255 → 50.98
      {255, 0, 64, 99, 0, 25},      // 66 / 255 → 25.88
  };
  for (const Case& c : cases) {
    Histogram h = flat_image(c.r, c.g, c.b, 1000);
    HistogramMeans m = histogram_means(&h);
    EXPECT_TRUE(m.available);
    EXPECT_EQ(m.red, c.pr);
    EXPECT_EQ(m.green, c.pg);
    EXPECT_EQ(m.blue, c.pb);
  }
}

TEST(HistogramMeans, MixedAndEmpty) {
  Histogram h;
  // Red: half at bin 0 (level 2), half at bin 63 (254): mean 128 → 50 %.
  h.bins[0][0] = 5;
  h.bins[0][63] = 5;
  // Green: an empty channel gives 0; blue: 3 × level 42 + 1 × level 6 = 132 / 4 = 33 → 12 %.
  h.bins[2][10] = 3;
  h.bins[2][1] = 1;
  HistogramMeans m = histogram_means(&h);
  EXPECT_EQ(m.red, 50u);
  EXPECT_EQ(m.green, 0u);
  EXPECT_EQ(m.blue, 12u);
  // Counts large enough that 32-bit products would overflow.
  Histogram big = flat_image(255, 255, 255, 4000000000u);
  EXPECT_EQ(histogram_means(&big).red, 99u);
  EXPECT_FALSE(histogram_means(nullptr).available);
}

TEST(HistogramCurve, EndBinsLeftOutOfTheMaximum) {
  Histogram h;
  h.bins[0][0] = 500;  // clipped darks
  h.bins[1][63] = 9;   // clipped lights
  h.bins[2][31] = 0;
  // Only the end bins hold counts: max stays 1 and both draw at full height.
  EXPECT_EQ(histogram_curve_max(h), 1u);
  auto red = histogram_curve(h, 0, 10, 0, 73, 100, 0);
  ASSERT_EQ(red.size(), 66u);
  EXPECT_FLOAT_EQ(red[1].y, 100 - 88);  // bin 0 capped at the full 0.88 height
  EXPECT_FLOAT_EQ(red[2].y, 100);

  h.bins[2][31] = 4;
  h.bins[1][5] = 2;
  EXPECT_EQ(histogram_curve_max(h), 4u);
  auto green = histogram_curve(h, 1, 10, 0, 73, 100, 0);
  EXPECT_FLOAT_EQ(green[6].y, 100 - 0.5f * 88);
  EXPECT_FLOAT_EQ(green[64].y, 100 - 88);  // 9 / 4 capped at 1
}

TEST(HistogramCurve, OffsetPointsClampedIntoTheRectangle) {
  Histogram h;
  // Width 63: bin i sits at left + i.
  auto red = histogram_curve(h, 0, 10, 0, 73, 100, 6);
  EXPECT_FLOAT_EQ(red.front().x, 16);
  EXPECT_FLOAT_EQ(red[1].x, 16);
  EXPECT_FLOAT_EQ(red[57].x, 72);  // bin 56
  EXPECT_FLOAT_EQ(red[58].x, 73);  // bin 57 would be at 73: edge
  EXPECT_FLOAT_EQ(red[64].x, 73);  // bin 63 clamped
  EXPECT_FLOAT_EQ(red.back().x, 73);
  auto blue = histogram_curve(h, 2, 10, 0, 73, 100, -2);
  EXPECT_FLOAT_EQ(blue.front().x, 10);
  EXPECT_FLOAT_EQ(blue[1].x, 10);
  EXPECT_FLOAT_EQ(blue[3].x, 10);  // bin 2 at 10
  EXPECT_FLOAT_EQ(blue[4].x, 11);
  EXPECT_FLOAT_EQ(blue.back().x, 71);
}

}  // namespace
}  // namespace vt
