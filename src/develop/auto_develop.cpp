/*
 * Derives automatic develop settings from the photo's own pixels. A subsample of pixels feeds a
 * 256-bin luminance histogram (weights 0.3, 0.59, 0.11) and the three channel sums. The cumulative
 * histogram gives the bins at 0.5 %, 15 %, 85 % and 99.5 % of the samples, which set tone values.
 * The channel means set temperature and tint, and vibrance and saturation are fixed.
 */
#include "develop/auto_develop.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vt {

AdjustParams auto_adjust_params(const ColorImage& image) {
  // Every k-th pixel: at least 200,000 samples (or all pixels) whatever the size.
  const uint64_t n = uint64_t(image.width) * image.height;
  // 6000 × 4000 pixels gives k = 120, or 200,000 samples; any image under 400,000 pixels is read
  // whole.
  const uint64_t k = std::max<uint64_t>(1, n / 200000);
  std::array<uint32_t, 256> bins{};
  uint64_t sum_r = 0, sum_g = 0, sum_b = 0, m = 0;
  const uint8_t* px = image.rgba.data();
  for (uint64_t i = 0; i < n; i += k, ++m) {
    const uint32_t r = px[4 * i], g = px[4 * i + 1], b = px[4 * i + 2];
    // The weights sum to 100, so 255 white gives the last bin, 255.
    ++bins[(30 * r + 59 * g + 11 * b) / 100];
    sum_r += r;
    sum_g += g;
    sum_b += b;
  }

  const double md = double(m);
  const uint64_t t_black = uint64_t(0.005 * md), t15 = uint64_t(0.15 * md),
                 t85 = uint64_t(0.85 * md), t_end = uint64_t(0.995 * md);
  int black = -1, p15 = -1, p85 = -1, e = 255;
  uint64_t total = 0;
  for (int bin = 0; bin < 256; ++bin) {
    total += bins[bin];
    if (black < 0 && total >= t_black) black = bin;
    if (p15 < 0 && total >= t15) p15 = bin;
    if (p85 < 0 && total >= t85) p85 = bin;
    if (total >= t_end) {
      e = bin;
      break;
    }
  }
  // White stays at least 10 bins above black (capped at 255), keeping the midpoint and contrast
  // from collapsing.
  const int white = std::max(std::min(black + 10, 255), e);

  // Guards an empty image; each mean is floored at 1 so the ratios below never divide by 0.
  const float q = float(std::max<uint64_t>(m, 1));
  const float mean_r = std::max(1.0f, float(sum_r) / q);
  const float mean_g = std::max(1.0f, float(sum_g) / q);
  const float mean_b = std::max(1.0f, float(sum_b) / q);
  const float grey = (mean_r + mean_g + mean_b) / 3.0f;
  const float ratio_r = std::clamp(grey / mean_r, 0.5f, 2.0f);
  const float ratio_g = std::clamp(grey / mean_g, 0.5f, 2.0f);
  const float ratio_b = std::clamp(grey / mean_b, 0.5f, 2.0f);

  AdjustParams p;
  // A black-white midpoint of 128 (2⁷) gives 0 and one of 64 gives +1, clamped to −1…1.
  p.brightness = std::clamp(7.0f - std::log2(float(black + white) * 0.5f), -1.0f, 1.0f);
  // An 85 % bin of 240 gives −(30 / 45 × 25) ≈ −16.7.
  p.highlights = p85 > 210 ? -std::min(40.0f, float(p85 - 210) / 45.0f * 25.0f) : 0.0f;
  p.shadows = p15 < 60 ? std::min(60.0f, float(60 - p15) / 60.0f * 30.0f) : 0.0f;
  p.whites = std::min(100.0f, std::max(0.0f, float(255 - white) * 2.5f));
  p.blacks = std::max(-100.0f, float(black) * -2.5f);
  p.contrast = std::min(50.0f, std::max(0.0f, float(black - white + 200) / 200.0f * 25.0f));
  // A red mean below grey raises ratio_r and a blue mean above grey lowers ratio_b; both push
  // toward positive (warmer) values.
  p.temperature = std::min(
      100.0f, std::max(-100.0f, ((ratio_r - 1.0f) / 0.003f + (1.0f - ratio_b) / 0.003f) * 0.5f));
  p.tint = std::min(100.0f, std::max(-100.0f, (ratio_g - 1.0f) / 0.001f));
  p.vibrance = 15.0f;
  p.saturation = 10.0f;
  return p;
}

}  // namespace vt
