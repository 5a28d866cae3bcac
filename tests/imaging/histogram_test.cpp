// The colour histogram's bins and sampling.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

#include "imaging/histogram.h"
#include "support/filled_image.h"

namespace vt {
namespace {

using test::Rgb;

using test::paint;
using test::uniform;

// Sum of one channel's 64 bins: each sampled pixel adds one in every channel, so this is the
// number of pixels sampled.
uint64_t samples(const Histogram& h, int channel) {
  return std::accumulate(h.bins[channel].begin(), h.bins[channel].end(), uint64_t(0));
}

TEST(Histogram, BinsAreQuartersOfTheValue) {
  // Bins are value / 4: red 0, 255 and 128 go to 0, 63 and 32; blue 4 and 7 both give 1, and 251
  // gives 62.
  const Rgb colours[] = {{0, 3, 4}, {255, 252, 251}, {128, 131, 7}};
  const ColorImage img = paint(3, 1, [&](uint32_t x, uint32_t) { return colours[x]; });
  const Histogram h = compute_histogram(img);
  Histogram expected;
  expected.bins[0][0] = 1, expected.bins[0][63] = 1, expected.bins[0][32] = 1;
  expected.bins[1][0] = 1, expected.bins[1][63] = 1, expected.bins[1][32] = 1;
  expected.bins[2][1] = 2, expected.bins[2][62] = 1;
  EXPECT_EQ(h.bins, expected.bins);
}

TEST(Histogram, SampleCounts) {
  struct Case {
    uint32_t w, h;
    uint64_t count;
  };
  // Every pixel below 500,000 pixels; then every n / 250,000-th pixel.
  const Case cases[] = {{3, 1000, 3000},
                        {499999, 1, 499999},
                        {500000, 1, 250000},
                        {2400, 1600, 256000}};
  for (const Case& c : cases) {
    // The colour {255, 0, 9} fills bins 63, 0 and 9 / 4 = 2.
    const Histogram h = compute_histogram(uniform(c.w, c.h, {255, 0, 9}));
    EXPECT_EQ(h.bins[0][63], c.count) << c.w << "x" << c.h;
    EXPECT_EQ(h.bins[1][0], c.count);
    EXPECT_EQ(h.bins[2][2], c.count);
    EXPECT_EQ(samples(h, 0), c.count);
  }
}

TEST(Histogram, SampledPixelsAreEveryStepFromTheFirst) {
  // 500,000 pixels, step 2: odd pixels are never counted.
  const ColorImage img =
      paint(500000, 1, [](uint32_t x, uint32_t) { return x % 2 ? Rgb{255, 255, 255} : Rgb{0, 0, 0}; });
  // Counting starts at pixel 0, so only the even, black pixels are counted.
  const Histogram h = compute_histogram(img);
  EXPECT_EQ(h.bins[0][0], 250000u);
  EXPECT_EQ(h.bins[0][63], 0u);
}

}  // namespace
}  // namespace vt
