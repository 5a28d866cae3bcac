#include "imaging/resample.h"

#include <algorithm>
#include <cmath>

#include "imaging/pixel_buffer.h"
#include "util/parallel.h"

namespace vt {

namespace {

// Taps of one output sample: the first input index and its normalised weights.
struct Taps {
  std::vector<uint32_t> first;
  std::vector<uint32_t> count;
  std::vector<float> weights;  // count[o] consecutive weights starting at offset[o]
  std::vector<size_t> offset;
};

double sinc(double x) {
  if (x == 0.0) return 1.0;
  const double a = x * M_PI;
  return std::sin(a) / a;
}

double kernel(ResizeFilter f, double x) {
  const double ax = std::fabs(x);
  if (f == ResizeFilter::Triangle) return ax < 1.0 ? 1.0 - ax : 0.0;
  return ax < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

Taps make_taps(uint32_t in, uint32_t out, ResizeFilter f) {
  const double support = f == ResizeFilter::Triangle ? 1.0 : 3.0;
  const double ratio = double(in) / double(out);
  const double s = std::max(ratio, 1.0);
  Taps t;
  t.first.resize(out);
  t.count.resize(out);
  t.offset.resize(out);
  std::vector<double> w;
  for (uint32_t o = 0; o < out; ++o) {
    const double c = (o + 0.5) * ratio;
    const int64_t lo = std::max<int64_t>(0, int64_t(std::floor(c - support * s)));
    const int64_t hi = std::min<int64_t>(int64_t(in) - 1, int64_t(std::ceil(c + support * s)));
    w.clear();
    double sum = 0;
    for (int64_t i = lo; i <= hi; ++i) {
      const double k = kernel(f, (double(i) - c + 0.5) / s);
      w.push_back(k);
      sum += k;
    }
    // Trim zero weights at both ends so the inner loops only touch real taps.
    size_t a = 0, b = w.size();
    while (a < b && w[a] == 0.0) ++a;
    while (b > a && w[b - 1] == 0.0) --b;
    if (a == b) {  // degenerate: nearest sample
      const int64_t n = std::clamp<int64_t>(int64_t(c), 0, int64_t(in) - 1);
      t.first[o] = uint32_t(n);
      t.count[o] = 1;
      t.offset[o] = t.weights.size();
      t.weights.push_back(1.0f);
      continue;
    }
    t.first[o] = uint32_t(lo + int64_t(a));
    t.count[o] = uint32_t(b - a);
    t.offset[o] = t.weights.size();
    for (size_t i = a; i < b; ++i) t.weights.push_back(float(w[i] / sum));
  }
  return t;
}

// Rounds half to even, as nearbyint does, without a library call per sample:
// within [0, 255] adding 2^23 leaves no bits for a fraction, so the sum is
// the rounded value and subtracting 2^23 again is exact.
inline uint8_t to_u8(float v) {
  const float r = std::clamp(v, 0.0f, 255.0f);
  return uint8_t(int((r + 8388608.0f) - 8388608.0f));
}

// Horizontal pass of one float row to bytes; C the channel count when known
// here (the compiler then unrolls the inner loops), 0 for `channels`.
template <uint32_t C>
void horizontal_pass(const Taps& ht, const float* line, uint8_t* d, uint32_t width, uint32_t channels) {
  const uint32_t c = C ? C : channels;
  for (uint32_t x = 0; x < width; ++x) {
    const float* hw = &ht.weights[ht.offset[x]];
    const float* l = line + size_t(ht.first[x]) * c;
    float acc[4] = {0, 0, 0, 0};
    for (uint32_t k = 0; k < ht.count[x]; ++k, l += c)
      for (uint32_t ch = 0; ch < c; ++ch) acc[ch] += hw[k] * l[ch];
    for (uint32_t ch = 0; ch < c; ++ch) d[size_t(x) * c + ch] = to_u8(acc[ch]);
  }
}

}  // namespace

PixelImage resize_image(const PixelImage& src, uint32_t width, uint32_t height, ResizeFilter filter) {
  if (width == 0 || height == 0 || src.width == 0 || src.height == 0) {
    return PixelImage{width, height, src.channels, new_pixels(size_t(width) * height * src.channels)};
  }
  if (width == src.width && height == src.height) return src;
  const uint32_t c = src.channels;
  const size_t in_row = size_t(src.width) * c;
  const Taps vt = make_taps(src.height, height, filter);
  const Taps ht = make_taps(src.width, width, filter);
  PixelImage out{width, height, c, new_pixels(size_t(width) * height * c)};

  auto rows = [&](uint32_t y0, uint32_t y1) {
    std::vector<float> line(in_row);
    for (uint32_t y = y0; y < y1; ++y) {
      // Vertical pass: one float row at the input width.
      std::fill(line.begin(), line.end(), 0.0f);
      const float* w = &vt.weights[vt.offset[y]];
      for (uint32_t k = 0; k < vt.count[y]; ++k) {
        const uint8_t* s = src.pixels.data() + size_t(vt.first[y] + k) * in_row;
        const float wk = w[k];
        for (size_t i = 0; i < in_row; ++i) line[i] += wk * float(s[i]);
      }
      uint8_t* d = out.pixels.data() + size_t(y) * width * c;
      switch (c) {
        case 1: horizontal_pass<1>(ht, line.data(), d, width, c); break;
        case 3: horizontal_pass<3>(ht, line.data(), d, width, c); break;
        case 4: horizontal_pass<4>(ht, line.data(), d, width, c); break;
        default: horizontal_pass<0>(ht, line.data(), d, width, c); break;
      }
    }
  };

  // Small images (grid thumbnails on eight workers) stay on the calling thread.
  const double work = double(in_row) * double(vt.weights.size());  // vertical multiply-adds
  if (work < 8e6) {
    rows(0, height);
  } else {
    vt::parallel_for(tbb::blocked_range<uint32_t>(0, height, 16),
                     [&](const tbb::blocked_range<uint32_t>& r) { rows(r.begin(), r.end()); });
  }
  return out;
}

}  // namespace vt
