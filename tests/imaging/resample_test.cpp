// Resampling: triangle weights, flat images, rounding and clamping.
#include <gtest/gtest.h>

#include "imaging/resample.h"

namespace vt {
namespace {

TEST(Resample, TriangleWeightsAndFlatImages) {
  // 4 -> 2 samples: taps (0.75, 0.75, 0.25) / 1.75 and (0.25, 0.75, 0.75) / 1.75, worked by hand.
  const PixelImage row{4, 1, 1, {0, 100, 200, 40}};
  const PixelImage half = resize_image(row, 2, 1, ResizeFilter::Triangle);
  EXPECT_EQ(half.pixels, (std::vector<uint8_t>{71, 117}));
  PixelImage flat{37, 23, 3, std::vector<uint8_t>(37 * 23 * 3, 0)};
  for (size_t i = 0; i < flat.pixels.size(); i += 3) flat.pixels[i] = 200, flat.pixels[i + 1] = 9, flat.pixels[i + 2] = 255;
  for (ResizeFilter f : {ResizeFilter::Triangle, ResizeFilter::Lanczos3}) {
    for (auto [w, h] : {std::pair{11u, 7u}, std::pair{80u, 50u}, std::pair{1u, 1u}}) {
      const PixelImage out = resize_image(flat, w, h, f);
      ASSERT_EQ(out.pixels.size(), size_t(w) * h * 3);
      for (size_t i = 0; i < out.pixels.size(); i += 3)
        ASSERT_EQ((std::array{out.pixels[i], out.pixels[i + 1], out.pixels[i + 2]}), (std::array<uint8_t, 3>{200, 9, 255}));
    }
  }
}

// Samples half-way between two levels round to the even one, and ringing
// past black or white is clamped, not wrapped.
TEST(Resample, RoundsHalvesToEvenAndClampsRinging) {
  // Two pixels into one: weights of one half each, so each channel is the mean.
  const PixelImage pair{2, 1, 4, {0, 1, 2, 254, 1, 2, 3, 255}};
  EXPECT_EQ(resize_image(pair, 1, 1, ResizeFilter::Triangle).pixels, (std::vector<uint8_t>{0, 2, 2, 254}));
  // A black-to-white step made three times wider: Lanczos overshoots on both sides.
  PixelImage step{8, 1, 1, {0, 0, 0, 0, 255, 255, 255, 255}};
  const PixelImage wide = resize_image(step, 24, 1, ResizeFilter::Lanczos3);
  for (size_t x = 0; x < 24; ++x) {
    if (x < 12)
      EXPECT_LE(wide.pixels[x], 128) << x;
    else
      EXPECT_GE(wide.pixels[x], 128) << x;
  }
  EXPECT_EQ(wide.pixels.front(), 0);
  EXPECT_EQ(wide.pixels.back(), 255);
}

}  // namespace
}  // namespace vt
