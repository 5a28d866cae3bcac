/*
 * Plain data holders: a 256-bin count per colour channel, and grids of cols × rows cells for
 * sharpness and for clipping.
 */
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace vt {

struct Histogram {
  std::array<std::array<uint32_t, 256>, 3> bins{};  // r, g, b
};

struct SharpnessGrid {
  uint32_t cols = 0, rows = 0;
  std::vector<float> cells;
};

struct ClippingGrid {
  uint32_t cols = 0, rows = 0;
  std::vector<uint8_t> over, under;
};

}  // namespace vt
