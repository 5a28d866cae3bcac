#pragma once
// Pictures for tests: one grey value, one colour, or a colour per pixel.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/color_image.h"

namespace vt::test {

inline ColorImage filled_image(uint32_t w, uint32_t h, uint8_t value) {
  return ColorImage{w, h, std::vector<uint8_t>(size_t(w) * h * 4, value)};
}

using Rgb = std::array<uint8_t, 3>;

// A w × h opaque picture whose pixel (x, y) is `colour(x, y)`.
inline ColorImage paint(uint32_t w, uint32_t h, const std::function<Rgb(uint32_t, uint32_t)>& colour) {
  ColorImage img;
  img.width = w, img.height = h;
  img.rgba.resize(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const Rgb c = colour(x, y);
      uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
      p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
    }
  return img;
}

inline ColorImage uniform(uint32_t w, uint32_t h, Rgb c) {
  return paint(w, h, [c](uint32_t, uint32_t) { return c; });
}

}  // namespace vt::test
