#pragma once
// The colour histogram of a decoded preview, which the right panel draws.
#include <array>
#include <cstdint>

#include "imaging/color_image.h"

namespace vt {

// Three channels (red, green, blue) of 64 bins; bin k counts values 4k … 4k + 3.
struct Histogram {
  std::array<std::array<uint32_t, 64>, 3> bins{};
};

Histogram compute_histogram(const ColorImage& image);

}  // namespace vt
