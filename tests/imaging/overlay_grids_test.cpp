// Sharpness and clipping grids.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "imaging/overlay_grids.h"
#include "support/filled_image.h"

namespace vt {
namespace {

using test::Rgb;

using test::paint;
using test::uniform;

TEST(SharpnessGrid, SmallImagesGetOneSharpCell) {
  const SharpnessGrid g = compute_sharpness(uniform(3, 1000, {9, 9, 9}));
  EXPECT_EQ(g.cols, 1u);
  EXPECT_EQ(g.rows, 1u);
  EXPECT_EQ(g.values, std::vector<float>{1.0f});
}

TEST(SharpnessGrid, Sizes) {
  struct Case {
    uint32_t w, h, cols, rows;
  };
  const Case cases[] = {{4, 4, 8, 8}, {480, 480, 10, 10}, {2400, 1600, 50, 33},
                        {4000, 4000, 64, 48}, {5000, 100, 64, 8}};
  for (const Case& c : cases) {
    const SharpnessGrid g = compute_sharpness(uniform(c.w, c.h, {50, 60, 70}));
    EXPECT_EQ(g.cols, c.cols) << c.w << "x" << c.h;
    EXPECT_EQ(g.rows, c.rows);
    // A uniform image: every mean 0, m = 1, every value 0.
    EXPECT_EQ(g.values, std::vector<float>(size_t(c.cols) * c.rows, 0.0f));
  }
}

TEST(SharpnessGrid, FourByFourFillsOnlyTheSampledCells) {
  // Start pixels (0..2, 0..2) land in cells (2x, 2y); luma steps of 1 across x.
  const ColorImage img =
      paint(4, 4, [](uint32_t x, uint32_t) { return Rgb{uint8_t(x), uint8_t(x), uint8_t(x)}; });
  const SharpnessGrid g = compute_sharpness(img);
  ASSERT_EQ(g.values.size(), 64u);
  for (uint32_t row = 0; row < 8; ++row)
    for (uint32_t col = 0; col < 8; ++col) {
      const bool sampled = row % 2 == 0 && col % 2 == 0 && row < 6 && col < 6;
      EXPECT_EQ(g.values[row * 8 + col], sampled ? 1.0f : 0.0f) << row << "," << col;
    }
}

TEST(SharpnessGrid, MeansBelowOneAreNotStretched) {
  // Rows 100,100,101,101,…: every second start pixel differs by 1 from the one
  // below, so every full cell has mean 0.5 and value 0.5^0.6; the last cell
  // row samples rows 336..382, of which 23 of 47 differ.
  const ColorImage img = paint(384, 384, [](uint32_t, uint32_t y) {
    const uint8_t v = (y / 2) % 2 ? 101 : 100;
    return Rgb{v, v, v};
  });
  const SharpnessGrid g = compute_sharpness(img);
  ASSERT_EQ(g.cols, 8u);
  ASSERT_EQ(g.rows, 8u);
  for (uint32_t c = 0; c < 64; ++c) {
    const float mean = c < 56 ? 0.5f : 23.0f / 47.0f;
    EXPECT_FLOAT_EQ(g.values[c], std::pow(mean, 0.6f)) << c;
  }
  EXPECT_NEAR(g.values[0], 0.66f, 0.001f);
}

TEST(SharpnessGrid, SharpestCellBecomesOne) {
  // Alternating rows differing by 10 in the top half, by 5 in the bottom half.
  const ColorImage img = paint(384, 384, [](uint32_t, uint32_t y) {
    const uint8_t v = y % 2 ? (y < 192 ? 110 : 105) : 100;
    return Rgb{v, v, v};
  });
  const SharpnessGrid g = compute_sharpness(img);
  for (uint32_t c = 0; c < 64; ++c)
    EXPECT_FLOAT_EQ(g.values[c], c < 32 ? 1.0f : std::pow(0.5f, 0.6f)) << c;
}

TEST(SharpnessGrid, StepTwoAboveTwoMillionPixels) {
  // Columns alternate 0/200: at step 1 every start pixel differs from its right
  // neighbour, at step 2 it is compared with the same colour.
  auto stripes = [](uint32_t x, uint32_t) { return x % 2 ? Rgb{200, 200, 200} : Rgb{0, 0, 0}; };
  const SharpnessGrid fine = compute_sharpness(paint(1000, 2000, stripes));
  const SharpnessGrid coarse = compute_sharpness(paint(1000, 2001, stripes));
  EXPECT_EQ(fine.values[0], 1.0f);
  EXPECT_EQ(coarse.values[0], 0.0f);
}

TEST(ClippingGrid, SmallImagesGetOneEmptyCell) {
  const ClippingGrid g = compute_clipping(uniform(1000, 3, {255, 255, 255}));
  EXPECT_EQ(g.cols, 1u);
  EXPECT_EQ(g.rows, 1u);
  EXPECT_EQ(g.highlights, std::vector<uint8_t>{0});
  EXPECT_EQ(g.shadows, std::vector<uint8_t>{0});
}

TEST(ClippingGrid, WhiteAndBlackImages) {
  struct Case {
    uint32_t w, h, cols, rows;
    Rgb colour;
    uint8_t high, low;
  };
  const Case cases[] = {
      {2400, 1600, 150, 100, {255, 255, 255}, 255, 0},
      {4, 4, 4, 4, {0, 0, 0}, 0, 255},
      {33, 70, 4, 5, {248, 0, 0}, 255, 0},  // one channel above 247 is enough
      {20, 20, 4, 4, {8, 8, 8}, 0, 255},
      {20, 20, 4, 4, {9, 8, 8}, 0, 0},
      {20, 20, 4, 4, {247, 247, 247}, 0, 0},
  };
  for (const Case& c : cases) {
    const ClippingGrid g = compute_clipping(uniform(c.w, c.h, c.colour));
    const size_t n = size_t(c.cols) * c.rows;
    EXPECT_EQ(g.cols, c.cols) << c.w << "x" << c.h;
    EXPECT_EQ(g.rows, c.rows);
    EXPECT_EQ(g.highlights, std::vector<uint8_t>(n, c.high));
    EXPECT_EQ(g.shadows, std::vector<uint8_t>(n, c.low));
  }
}

TEST(ClippingGrid, HalfClippedImage) {
  // 52 x 8: 4 x 4 cells of 13 columns (0..12, 13..25, …) and 2 rows. The left
  // 20 columns are white, the rest black: the second cell column has 7 of its
  // 13 columns white.
  const ClippingGrid g = compute_clipping(
      paint(52, 8, [](uint32_t x, uint32_t) { return x < 20 ? Rgb{255, 255, 255} : Rgb{0, 0, 0}; }));
  ASSERT_EQ(g.cols, 4u);
  ASSERT_EQ(g.rows, 4u);
  const uint8_t high_row[] = {255, 137, 0, 0};  // 7 x 255 / 13 = 137.3
  const uint8_t low_row[] = {0, 117, 255, 255};  // 6 x 255 / 13 = 117.7
  for (uint32_t r = 0; r < 4; ++r)
    for (uint32_t c = 0; c < 4; ++c) {
      EXPECT_EQ(g.highlights[r * 4 + c], high_row[c]) << r << "," << c;
      EXPECT_EQ(g.shadows[r * 4 + c], low_row[c]) << r << "," << c;
    }
}

TEST(ClippingGrid, StepTwoAboveThreeMillionPixels) {
  // Odd columns white: half of each cell at step 1, none at step 2.
  auto stripes = [](uint32_t x, uint32_t) { return x % 2 ? Rgb{255, 255, 255} : Rgb{100, 100, 100}; };
  const ClippingGrid fine = compute_clipping(paint(1500, 2000, stripes));
  const ClippingGrid coarse = compute_clipping(paint(1500, 2001, stripes));
  EXPECT_EQ(fine.highlights[0], 127);
  EXPECT_EQ(coarse.highlights[0], 0);
  EXPECT_EQ(coarse.cols, 94u);
  EXPECT_EQ(coarse.rows, 126u);
}

}  // namespace
}  // namespace vt
