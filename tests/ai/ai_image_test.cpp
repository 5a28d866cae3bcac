// The image sent to the AI server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ai/ai_image.h"
#include "support/ai_support.h"
#include "imaging/jpeg_codec.h"
#include "support/filled_image.h"

namespace vt {
namespace {

using test::filled_image;

struct Decoded {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> jpeg;
  PixelImage pixels;
};

// Decodes base64, then the JPEG with warnings rejected; on failure the EXPECT records the error
// and width and height stay 0.
Decoded decode_back(const std::string& b64) {
  Decoded d;
  d.jpeg = test::base64_decode(b64);
  auto r = decode_jpeg(d.jpeg.data(), d.jpeg.size(), 0, JpegStrictness::RejectWarnings);
  EXPECT_TRUE(r) << r.error;
  if (r) {
    d.width = r.value->full_width;
    d.height = r.value->full_height;
    d.pixels = r.value->image;
  }
  return d;
}

TEST(AiImage, SizesSentDecodedBack) {
  struct Case {
    uint32_t w, h, side, out_w, out_h;
  } cases[] = {
      {6000, 4000, 768, 768, 512},
      {1128, 800, 512, 511, 363},   // single-precision scale, truncated: one short
      {775, 500, 768, 775, 500},    // scale 0.991: sent at its own size
      {300, 200, 1024, 300, 200},   // never enlarged
      {4000, 6000, 1024, 682, 1024},
  };
  // First case: scale 768/6000 = 0.128 gives 6000x4000 → 768x512, the long side set to side.
  for (const Case& c : cases) {
    const std::string b64 = encode_ai_image(filled_image(c.w, c.h, 128), c.side);
    ASSERT_FALSE(b64.empty()) << c.w << "x" << c.h;
    // Base64 output is padded to a multiple of four characters.
    EXPECT_EQ(b64.size() % 4, 0u);
    const Decoded d = decode_back(b64);
    EXPECT_EQ(d.width, c.out_w) << c.w << "x" << c.h << " at " << c.side;
    EXPECT_EQ(d.height, c.out_h) << c.w << "x" << c.h << " at " << c.side;
  }
}

TEST(AiImage, NothingToEncodeGivesTheEmptyText) {
  EXPECT_EQ(encode_ai_image(filled_image(1, 3000, 128), 512), "");  // new width 0
  EXPECT_EQ(encode_ai_image(filled_image(0, 0, 128), 768), "");
  // ai_image_size itself returns the zero width, since 512/3000 of one pixel truncates to 0.
  EXPECT_EQ(ai_image_size(1, 3000, 512), (AiImageSize{0, 512}));
}

TEST(AiImage, BaselineJpegAtQuality85) {
  const Decoded d = decode_back(encode_ai_image(filled_image(64, 48, 128), 768));
  ASSERT_GE(d.jpeg.size(), 4u);
  bool baseline = false, progressive = false;
  // Scans every FF pair for the SOF0 (C0) and SOF2 (C2) markers; only the baseline one may appear.
  for (size_t i = 0; i + 1 < d.jpeg.size(); ++i) {
    if (d.jpeg[i] != 0xFF) continue;
    baseline |= d.jpeg[i + 1] == 0xC0;
    progressive |= d.jpeg[i + 1] == 0xC2;
  }
  EXPECT_TRUE(baseline);
  EXPECT_FALSE(progressive);
  // Quality 85 scales the standard luminance table's first entry 16 to 5.
  const uint8_t dqt[] = {0xFF, 0xDB};
  // Finds the first DQT segment.
  const auto it = std::search(d.jpeg.begin(), d.jpeg.end(), dqt, dqt + 2);
  ASSERT_NE(it, d.jpeg.end());
  EXPECT_EQ(*(it + 5), 5);  // FF DB, length (2), Pq/Tq, first value
}

TEST(AiImage, NearestNeighbourPicksStoredColoursAndIgnoresAlpha) {
  // 64 x 32: left half red with alpha 0, right half blue with alpha 255.
  ColorImage img{64, 32, {}};
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const bool left = x < 32;
      img.rgba.insert(img.rgba.end(), {uint8_t(left ? 230 : 20), 20, uint8_t(left ? 20 : 230),
                                       uint8_t(left ? 0 : 255)});
    }
  // Halving both sides picks one source pixel per output pixel, so no red/blue blend appears.
  // Columns 4 and 28 lie well away from the seam at column 16.
  const Decoded d = decode_back(encode_ai_image(img, 32));  // 32 x 16
  ASSERT_EQ(d.width, 32u);
  // Three channels: alpha is dropped, not composited.
  ASSERT_EQ(d.pixels.channels, 3u);
  const auto px = [&](uint32_t x, uint32_t y) { return &d.pixels.pixels[(size_t(y) * d.width + x) * 3]; };
  EXPECT_GT(px(4, 8)[0], 200);  // red kept although fully transparent
  EXPECT_LT(px(4, 8)[2], 60);
  EXPECT_GT(px(28, 8)[2], 200);
  EXPECT_LT(px(28, 8)[0], 60);
}

}  // namespace
}  // namespace vt
