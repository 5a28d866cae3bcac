#pragma once
// The coarse sharpness and clipping maps of a decoded preview that the loupe
// overlays draw.
#include <cstdint>
#include <vector>

#include "imaging/color_image.h"

namespace vt {

// One value per cell, row by row (index row * cols + col), in 0 … 1; 1 is the
// sharpest cell of the photo.
struct SharpnessGrid {
  std::vector<float> values;
  uint32_t cols = 0;
  uint32_t rows = 0;
};

// Per cell, row by row: the share (0 … 255) of sampled pixels with a channel
// above 247 (highlights) and with all three channels at most 8 (shadows).
struct ClippingGrid {
  std::vector<uint8_t> highlights;
  std::vector<uint8_t> shadows;
  uint32_t cols = 0;
  uint32_t rows = 0;
};

SharpnessGrid compute_sharpness(const ColorImage& image);
ClippingGrid compute_clipping(const ColorImage& image);

}  // namespace vt
