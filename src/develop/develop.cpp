#include "develop/develop.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "imaging/pixel_buffer.h"
#include "util/parallel.h"

// Floating-point exceptions are never inspected, so the clamps may become
// branch-free selects; this changes no result (no contraction, no reordering).
#pragma GCC optimize("no-trapping-math")

namespace vt {

namespace {

// Factors and skip decisions, computed once per call.
struct Plan {
  float red, green, blue;
  float neg_h, s, w, k;
  float C, S, q, xt, D, v;
  bool highlights, shadows, whites, blacks, contrast, clarity, texture, dehaze, saturation,
      vibrance;
};

Plan make_plan(const AdjustParams& p) {
  Plan m{};
  const float e = std::exp2(p.brightness);
  const float t = p.temperature / 100.0f;
  const float n = p.tint / 100.0f;
  m.red = e * (1.0f + 0.3f * t);
  m.green = e * (1.0f + 0.05f * t) * (1.0f + 0.1f * n);
  m.blue = e * (1.0f - 0.3f * t);
  m.neg_h = -(p.highlights / 100.0f);
  m.s = p.shadows / 100.0f;
  m.w = p.whites / 100.0f;
  m.k = p.blacks / 100.0f;
  m.C = 1.0f + 0.9f * p.contrast / 100.0f;
  m.S = 1.0f + p.saturation / 100.0f;
  m.q = p.clarity / 100.0f;
  m.xt = 0.5f * p.texture / 100.0f;
  m.D = 1.0f + 0.6f * p.dehaze / 100.0f;
  m.v = p.vibrance / 100.0f;
  m.highlights = p.highlights != 0.0f;
  m.shadows = p.shadows != 0.0f;
  m.whites = p.whites != 0.0f;
  m.blacks = p.blacks != 0.0f;
  m.clarity = p.clarity != 0.0f;
  m.texture = p.texture != 0.0f;
  m.dehaze = p.dehaze != 0.0f;
  m.vibrance = p.vibrance != 0.0f;
  // A NaN factor fails these tests, so its step is skipped.
  m.contrast = std::fabs(m.C - 1.0f) > FLT_EPSILON;
  m.saturation = std::fabs(m.S - 1.0f) > FLT_EPSILON;
  return m;
}

// Weighted sum used by every luma of the routine: 0.3 R and 0.59 G first, then 0.11 B.
inline float weighted(float r, float g, float b) { return 0.3f * r + 0.59f * g + 0.11f * b; }

// max(0, x) and min(hi, x) by value, so that the loops below stay branch-free
// (a NaN x gives 0 from max0, as std::max(0.0f, x) would).
inline float max0(float x) { return 0.0f < x ? x : 0.0f; }
inline float min_of(float hi, float x) { return x < hi ? x : hi; }
inline float max_of(float a, float b) { return a < b ? b : a; }

// The luma of the current values mapped to -1 (black) .. 1 (white). A pixel
// pushed past white or below black by the earlier steps stays at the end of the
// range: unclamped, 1 - f² would turn negative and the stretch would invert it.
inline float luma_offset(float r, float g, float b) {
  const float f = 2.0f * (weighted(r, g, b) / 255.0f) - 1.0f;
  return f < -1.0f ? -1.0f : f > 1.0f ? 1.0f : f;
}

// Byte of a developed channel: clamped to 0 … 255 (NaN gives 0), truncated.
inline uint8_t to_byte(float x) { return uint8_t(int(min_of(255.0f, max0(x)))); }

// Pixels are processed in short runs held as separate channel arrays, so each
// step below is a plain loop the compiler can vectorise; every pixel still
// sees the operations in the documented order.
constexpr size_t kRun = 256;

void develop_run(const Plan& m, const uint8_t* src, uint8_t* dst, size_t count) {
  float R[kRun], G[kRun], B[kRun], L[kRun];
  for (size_t i = 0; i < count; ++i) {
    R[i] = float(src[4 * i]) * m.red;
    G[i] = float(src[4 * i + 1]) * m.green;
    B[i] = float(src[4 * i + 2]) * m.blue;
  }
  for (size_t i = 0; i < count; ++i) L[i] = weighted(R[i], G[i], B[i]) / 255.0f;
  auto add_all = [&](size_t i, float a) {
    R[i] += a;
    G[i] += a;
    B[i] += a;
  };
  if (m.highlights)
    for (size_t i = 0; i < count; ++i)
      add_all(i, max0(2.0f * (L[i] - 0.5f)) * m.neg_h * 60.0f);
  if (m.shadows)
    for (size_t i = 0; i < count; ++i)
      add_all(i, max0(2.0f * (0.5f - L[i])) * m.s * 60.0f);
  if (m.whites)
    for (size_t i = 0; i < count; ++i)
      add_all(i, min_of(1.0f, max0(4.0f * (L[i] - 0.75f))) * m.w * 40.0f);
  if (m.blacks)
    for (size_t i = 0; i < count; ++i)
      add_all(i, min_of(1.0f, max0(4.0f * (0.25f - L[i]))) * m.k * 40.0f);
  auto stretch = [&](size_t i, float f) {
    R[i] = (R[i] - 128.0f) * f + 128.0f;
    G[i] = (G[i] - 128.0f) * f + 128.0f;
    B[i] = (B[i] - 128.0f) * f + 128.0f;
  };
  if (m.contrast)
    for (size_t i = 0; i < count; ++i) stretch(i, m.C);
  if (m.clarity)
    for (size_t i = 0; i < count; ++i) {
      const float f = luma_offset(R[i], G[i], B[i]);
      stretch(i, 1.0f + (1.0f - f * f) * m.q * 1.5f);
    }
  if (m.texture)
    for (size_t i = 0; i < count; ++i) {
      const float f = luma_offset(R[i], G[i], B[i]);
      stretch(i, 1.0f + (1.0f - f * f) * m.xt);
    }
  if (m.dehaze)
    for (size_t i = 0; i < count; ++i) stretch(i, m.D);
  auto around_luma = [&](size_t i, float f) {
    const float Y = weighted(R[i], G[i], B[i]);
    R[i] = (R[i] - Y) * f + Y;
    G[i] = (G[i] - Y) * f + Y;
    B[i] = (B[i] - Y) * f + Y;
  };
  if (m.saturation)
    for (size_t i = 0; i < count; ++i) around_luma(i, m.S);
  if (m.vibrance)
    for (size_t i = 0; i < count; ++i) {
      const float hi = max_of(max_of(R[i], G[i]), B[i]);
      const float lo = min_of(min_of(R[i], G[i]), B[i]);
      // Divide unconditionally (by 1 where M <= 0) so the loop has no branch.
      const float ratio = (hi - lo) / (hi > 0.0f ? hi : 1.0f);
      const float sat = hi > 0.0f ? ratio : 0.0f;
      around_luma(i, 1.0f + (1.0f - sat) * m.v * 0.8f);
    }
  uint8_t r8[kRun], g8[kRun], b8[kRun];
  for (size_t i = 0; i < count; ++i) {
    r8[i] = to_byte(R[i]);
    g8[i] = to_byte(G[i]);
    b8[i] = to_byte(B[i]);
  }
  for (size_t i = 0; i < count; ++i) {
    dst[4 * i] = r8[i];
    dst[4 * i + 1] = g8[i];
    dst[4 * i + 2] = b8[i];
    dst[4 * i + 3] = src[4 * i + 3];
  }
  // Not opaque: the bytes are unmultiplied colour, stored premultiplied.
  for (size_t i = 0; i < count; ++i) {
    const unsigned a = src[4 * i + 3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) dst[4 * i + c] = uint8_t((dst[4 * i + c] * a + 127) / 255);
  }
}

void develop_range(const Plan& m, const ColorImage& in, ColorImage& out, size_t first,
                   size_t last) {
  for (size_t p = first; p < last; p += kRun) {
    const size_t count = std::min(kRun, last - p);
    develop_run(m, in.rgba.data() + 4 * p, out.rgba.data() + 4 * p, count);
  }
}

ColorImage blank_like(const ColorImage& image) {
  ColorImage out;
  out.width = image.width;
  out.height = image.height;
  size_pixels(out.rgba, size_t(image.width) * image.height * 4);
  return out;
}

}  // namespace

ColorImage develop_pixels(const ColorImage& image, const AdjustParams& params) {
  const Plan m = make_plan(params);
  ColorImage out = blank_like(image);
  develop_range(m, image, out, 0, size_t(image.width) * image.height);
  return out;
}

ColorImage develop_pixels_parallel(const ColorImage& image, const AdjustParams& params) {
  const Plan m = make_plan(params);
  ColorImage out = blank_like(image);
  const size_t width = image.width;
  vt::parallel_for(tbb::blocked_range<size_t>(0, image.height, 16), [&](const tbb::blocked_range<size_t>& rows) {
    develop_range(m, image, out, rows.begin() * width, rows.end() * width);
  });
  return out;
}

}  // namespace vt
