#pragma once
// A picture of one grey value, for tests that need pixels of a given size.
#include <cstdint>
#include <vector>

#include "imaging/color_image.h"

namespace vt::test {

inline ColorImage filled_image(uint32_t w, uint32_t h, uint8_t value) {
  return ColorImage{w, h, std::vector<uint8_t>(size_t(w) * h * 4, value)};
}

}  // namespace vt::test
