// The 400-pixel copy.
#include <gtest/gtest.h>

#include "imaging/small_copy.h"
#include "support/filled_image.h"

namespace vt {
namespace {

using test::paint;
using test::Rgb;
using test::uniform;

// The expected sizes show integer truncation and no enlargement: 2400 x 1600 gives 1600 * 400 /
// 2400 = 266.67, kept as 266, while 300 x 200 stays as it is. A zero width gives a 0 x 900 copy
// with an empty pixel buffer.
TEST(SmallCopy, Sizes) {
  struct Case {
    uint32_t w, h, cw, ch;
  };
  const Case cases[] = {{2400, 1600, 400, 266}, {300, 200, 300, 200}, {4000, 1, 400, 1},
                        {567, 300, 399, 211},   {400, 401, 399, 400}, {0, 900, 0, 900}};
  for (const Case& c : cases) {
    const ColorImage copy = make_small_copy(uniform(c.w, c.h, {1, 2, 3}));
    EXPECT_EQ(copy.width, c.cw) << c.w << "x" << c.h;
    EXPECT_EQ(copy.height, c.ch);
    EXPECT_EQ(copy.rgba.size(), size_t(c.cw) * c.ch * 4);
  }
}

// Pixel x is spread over two channels, x % 256 and x / 256, so every column up to 1199 stays
// distinguishable. That shows the copy samples exactly one source pixel per block rather than
// averaging.
TEST(SmallCopy, TakesTheTopLeftPixelOfEachBlock) {
  // 1200 x 900 → 400 x 300: pixel (x, y) comes from (3x, 3y).
  const ColorImage src = paint(1200, 900, [](uint32_t x, uint32_t y) {
    return Rgb{uint8_t(x % 256), uint8_t(x / 256), uint8_t(y % 256)};
  });
  const ColorImage copy = make_small_copy(src);
  ASSERT_EQ(copy.width, 400u);
  ASSERT_EQ(copy.height, 300u);
  for (uint32_t y : {0u, 1u, 150u, 299u})
    for (uint32_t x : {0u, 1u, 200u, 399u}) {
      const uint8_t* p = &copy.rgba[(size_t(y) * 400 + x) * 4];
      EXPECT_EQ(p[0], (3 * x) % 256);
      EXPECT_EQ(p[1], (3 * x) / 256);
      EXPECT_EQ(p[2], (3 * y) % 256);
    }
  // 300 x 200 is copied exactly.
  const ColorImage small = paint(300, 200, [](uint32_t x, uint32_t y) {
    return Rgb{uint8_t(x), uint8_t(y), 7};
  });
  // Below the 400 limit, the copy must match the source byte for byte, not just in size.
  EXPECT_EQ(make_small_copy(small).rgba, small.rgba);
}

}  // namespace
}  // namespace vt
