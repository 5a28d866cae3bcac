/*
 * Builds two coarse maps of an RGBA preview: how much local detail each cell holds, and what share
 * of its pixels clip. Both split the image into cells with cell_of and work out each sampled
 * column's cell once. They sample every pixel, or every second pixel of every second row when the
 * image is large.
 */
#include "imaging/overlay_grids.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// Integer luma 0 … 255 of the pixel starting at `px`.
inline uint32_t luma(const uint8_t* px) {
  // The weights sum to 100, so white gives 255 and black gives 0.
  return (30u * px[0] + 59u * px[1] + 11u * px[2]) / 100u;
}

// Column (or row) of the cell holding coordinate `x` out of `size`.
inline uint32_t cell_of(uint64_t x, uint32_t cells, uint32_t size) {
  // The cell is proportional, with the last one clamped: a size of 1000 over 20 cells puts x = 999
  // in cell 19.
  return uint32_t(std::min<uint64_t>(x * cells / size, cells - 1));
}

}  // namespace

SharpnessGrid compute_sharpness(const ColorImage& image) {
  const uint32_t W = image.width, H = image.height;
  SharpnessGrid g;
  if (W < 4 || H < 4) {
    g.cols = g.rows = 1;
    g.values = {1.0f};
    return g;
  }
  // A 1600 × 1067 preview gives 33 × 22 cells.
  g.cols = std::clamp<uint32_t>(W / 48, 8, 64);
  g.rows = std::clamp<uint32_t>(H / 48, 8, 48);
  const uint32_t F = uint64_t(W) * H <= 2000000 ? 1 : 2;
  std::vector<uint64_t> sum(size_t(g.cols) * g.rows, 0);
  std::vector<uint32_t> count(sum.size(), 0);
  const size_t stride = size_t(W) * 4;
  const uint8_t* px = image.rgba.data();
  // Cell columns depend on x only: compute them once per call.
  std::vector<uint32_t> col_of;
  for (uint32_t x = 0; x + F < W; x += F) col_of.push_back(cell_of(x, g.cols, W));
  // Each sample compares its luma with the pixel F below and the pixel F to the right, so no
  // sample starts in the last F rows or columns.
  for (uint32_t y = 0; y + F < H; y += F) {
    const size_t base = size_t(cell_of(y, g.rows, H)) * g.cols;
    const uint8_t* row = px + size_t(y) * stride;
    const uint8_t* below = row + size_t(F) * stride;
    uint32_t xi = 0;
    for (uint32_t x = 0; x + F < W; x += F, ++xi) {
      const int l = int(luma(row + size_t(x) * 4));
      const int d = std::abs(l - int(luma(below + size_t(x) * 4))) +
                    std::abs(l - int(luma(row + size_t(x + F) * 4)));
      const size_t c = base + col_of[xi];
      sum[c] += uint64_t(d);
      ++count[c];
    }
  }
  std::vector<float> mean(sum.size(), 0.0f);
  float largest = 0.0f;
  for (size_t c = 0; c < sum.size(); ++c) {
    mean[c] = count[c] ? float(sum[c]) / float(count[c]) : 0.0f;
    largest = std::max(largest, mean[c]);
  }
  // Means are scaled by the busiest cell, but by at least 1, so a flat image stays all 0; the 0.6
  // power lifts middle values, turning 0.5 into about 0.66.
  const float m = std::max(1.0f, largest);
  g.values.resize(sum.size());
  for (size_t c = 0; c < sum.size(); ++c)
    g.values[c] = std::pow(std::clamp(mean[c] / m, 0.0f, 1.0f), 0.6f);
  return g;
}

ClippingGrid compute_clipping(const ColorImage& image) {
  const uint32_t W = image.width, H = image.height;
  ClippingGrid g;
  if (W < 4 || H < 4) {
    g.cols = g.rows = 1;
    g.highlights = {0};
    g.shadows = {0};
    return g;
  }
  // One cell per 16 pixels, at least 4: a width of 1600 gives 100 columns.
  g.cols = std::max<uint32_t>(4, (W + 15) / 16);
  g.rows = std::max<uint32_t>(4, (H + 15) / 16);
  const uint32_t F = uint64_t(W) * H <= 3000000 ? 1 : 2;
  const size_t cells = size_t(g.cols) * g.rows;
  std::vector<uint32_t> total(cells, 0), high(cells, 0), low(cells, 0);
  std::vector<uint32_t> col_of;
  for (uint32_t x = 0; x < W; x += F) col_of.push_back(cell_of(x, g.cols, W));
  const size_t stride = size_t(W) * 4;
  for (uint32_t y = 0; y < H; y += F) {
    const size_t base = size_t(cell_of(y, g.rows, H)) * g.cols;
    const uint8_t* row = image.rgba.data() + size_t(y) * stride;
    uint32_t xi = 0;
    for (uint32_t x = 0; x < W; x += F, ++xi) {
      const uint8_t* p = row + size_t(x) * 4;
      const size_t c = base + col_of[xi];
      ++total[c];
      // A pixel counts as a highlight when any channel passes 247, and as a shadow only when all
      // three channels are at most 8.
      high[c] += (p[0] > 247) | (p[1] > 247) | (p[2] > 247);
      low[c] += (p[0] <= 8) & (p[1] <= 8) & (p[2] <= 8);
    }
  }
  g.highlights.resize(cells, 0);
  g.shadows.resize(cells, 0);
  for (size_t c = 0; c < cells; ++c) {
    if (total[c] == 0) continue;
    // The share is scaled to 0 … 255: 10 clipped out of 40 samples give 63, and a cell with no
    // sample stays 0.
    g.highlights[c] = uint8_t(std::min<uint32_t>(255, high[c] * 255u / total[c]));
    g.shadows[c] = uint8_t(std::min<uint32_t>(255, low[c] * 255u / total[c]));
  }
  return g;
}

}  // namespace vt
