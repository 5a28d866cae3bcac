/*
 * Shrinks a ColorImage for the AI server and turns it into Base64 JPEG text. ai_image_size picks
 * the target size, encode_ai_image samples the RGBA pixels to RGB by nearest neighbour at that
 * size, and the JPEG and Base64 encoders finish it.
 */
#include "ai/ai_image.h"

#include <algorithm>
#include <vector>

#include "ai/base64.h"
#include "imaging/jpeg_codec.h"

namespace vt {

AiImageSize ai_image_size(uint32_t width, uint32_t height, uint32_t side) {
  const uint32_t longest = std::max(width, height);
  // A zero-sized image comes back as it is, and encode_ai_image then rejects it.
  if (longest == 0) return {width, height};
  // For 6000 × 4000 and side 1024, the scale is about 0.1707, which gives about 1024 × 682.
  const float scale = std::min(float(side) / float(longest), 1.0f);
  // For side 1000 and a long side of 1005 the scale is 0.995, so the size is kept.
  if (scale >= 0.99f) return {width, height};
  // Products in single precision, truncated: the long side may come out one short.
  return {uint32_t(float(width) * scale), uint32_t(float(height) * scale)};
}

std::string encode_ai_image(const ColorImage& image, uint32_t side) {
  const AiImageSize size = ai_image_size(image.width, image.height, side);
  // The buffer check keeps every read below inside `rgba`.
  if (size.width == 0 || size.height == 0 ||
      image.rgba.size() < size_t(image.width) * image.height * 4)
    return {};
  PixelImage rgb;
  rgb.width = size.width;
  rgb.height = size.height;
  rgb.channels = 3;
  rgb.pixels.resize(size_t(size.width) * size.height * 3);
  uint8_t* out = rgb.pixels.data();
  const uint64_t w = image.width, h = image.height;
  // Source byte offset of each output column, computed once for every row.
  std::vector<uint64_t> columns(size.width);
  // The 64-bit products avoid overflow. For w = 6000 and 1024 columns, column 1 reads source x =
  // 5.
  for (uint64_t x = 0; x < size.width; ++x) columns[x] = std::min(w - 1, x * w / size.width) * 4;
  for (uint64_t y = 0; y < size.height; ++y) {
    const uint64_t sy = std::min(h - 1, y * h / size.height);
    const uint8_t* row = image.rgba.data() + sy * w * 4;
    for (const uint64_t column : columns) {
      const uint8_t* px = row + column;
      out[0] = px[0];
      out[1] = px[1];
      out[2] = px[2];
      out += 3;
    }
  }
  const auto jpeg = encode_jpeg_rgb(rgb, kAiJpegQuality, false);
  // A failed encode gives the same empty text as a zero size.
  if (!jpeg) return {};
  return base64_encode(jpeg.value->data(), jpeg.value->size());
}

}  // namespace vt
