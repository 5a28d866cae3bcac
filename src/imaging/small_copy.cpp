/*
 * Shrinks an image so its longer side becomes 400 pixels by copying one source RGBA pixel per
 * output pixel. An image that is already small enough, or has a zero side, is returned unchanged.
 */
#include "imaging/small_copy.h"

#include <algorithm>
#include <cstring>

namespace vt {

ColorImage make_small_copy(const ColorImage& image) {
  const uint32_t W = image.width, H = image.height;
  if (W == 0 || H == 0 || std::max(W, H) <= 400) return image;
  const float k = 400.0f / float(std::max(W, H));
  ColorImage out;
  // The products stay below 401, so the float to int conversions are defined.
  out.width = std::max<uint32_t>(1, uint32_t(float(W) * k));
  out.height = std::max<uint32_t>(1, uint32_t(float(H) * k));
  out.rgba.resize(size_t(out.width) * out.height * 4);
  uint8_t* dst = out.rgba.data();
  for (uint32_t y = 0; y < out.height; ++y) {
    // The source row is floor(y * H / out.height), clamped to the last row: with H = 1600 and
    // out.height = 266, row 265 reads source row 1593.
    const uint64_t sy = std::min<uint64_t>(uint64_t(y) * H / out.height, H - 1);
    const uint8_t* row = image.rgba.data() + sy * W * 4;
    for (uint32_t x = 0; x < out.width; ++x) {
      const uint64_t sx = std::min<uint64_t>(uint64_t(x) * W / out.width, W - 1);
      std::memcpy(dst, row + sx * 4, 4);
      dst += 4;
    }
  }
  return out;
}

}  // namespace vt
