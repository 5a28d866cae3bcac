/*
 * Fills the 64-bin histogram from about 250,000 evenly spaced pixels: a 6000 × 4000 preview steps
 * 96 pixels, and a value of 200 lands in bin 50.
 */
#include "imaging/histogram.h"

#include <algorithm>

namespace vt {

Histogram compute_histogram(const ColorImage& image) {
  Histogram h;
  const uint64_t n = uint64_t(image.width) * image.height;
  const uint64_t step = std::max<uint64_t>(1, n / 250000);
  const uint8_t* px = image.rgba.data();
  for (uint64_t i = 0; i < n; i += step) {
    const uint8_t* p = px + i * 4;
    ++h.bins[0][p[0] >> 2];
    ++h.bins[1][p[1] >> 2];
    ++h.bins[2][p[2] >> 2];
  }
  return h;
}

}  // namespace vt
