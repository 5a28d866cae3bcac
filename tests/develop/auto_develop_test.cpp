// Automatic develop settings. Expected values from derive_expected.py (the
// documented formulas in single precision) and the documented examples.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "develop/auto_develop.h"

namespace vt {
namespace {

// Builds RGBA pixels with alpha 255. The count is computed in 64 bits so that width × height
// cannot overflow the 32-bit sizes.
ColorImage filled(uint32_t width, uint32_t height, std::array<uint8_t, 3> rgb) {
  ColorImage img;
  img.width = width, img.height = height;
  for (uint64_t i = 0; i < uint64_t(width) * height; ++i)
    img.rgba.insert(img.rgba.end(), {rgb[0], rgb[1], rgb[2], 255});
  return img;
}

// The order matches the field order of `AdjustParams`, so an array mismatch names the same
// position as the debug text.
std::array<float, 13> values(const AdjustParams& p) {
  return {p.brightness, p.highlights, p.shadows,    p.whites,     p.blacks,
          p.contrast,   p.temperature, p.tint,      p.vibrance,   p.saturation,
          p.texture,    p.clarity,    p.dehaze};
}

struct AutoCase {
  const char* name;
  std::array<uint8_t, 3> rgb;
  std::array<float, 13> expected;
};

// 1000 equal pixels each.
const AutoCase kUniform[] = {
    {"grey", {128, 128, 128}, {-0.0552825927734375f, 0.0f, 0.0f, 100.0f, -100.0f, 23.75f, 0.0f, 0.0f, 15.0f, 10.0f, 0.0f, 0.0f, 0.0f}},
    {"tinted", {120, 132, 140}, {-0.06608915328979492f, 0.0f, 0.0f, 100.0f, -100.0f, 23.75f, 25.925914764404297f, -10.100959777832031f, 15.0f, 10.0f, 0.0f, 0.0f, 0.0f}},
    {"bright", {230, 225, 215}, {-0.8454899787902832f, -8.333333969116211f, 0.0f, 50.0f, -100.0f, 23.75f, -11.290868759155273f, -7.407426357269287f, 15.0f, 10.0f, 0.0f, 0.0f, 0.0f}},
    {"white", {255, 255, 255}, {-0.9943532943725586f, -25.0f, 0.0f, 0.0f, -100.0f, 25.0f, 0.0f, 0.0f, 15.0f, 10.0f, 0.0f, 0.0f, 0.0f}},
    {"black", {0, 0, 0}, {1.0f, 0.0f, 30.0f, 100.0f, -0.0f, 23.75f, 0.0f, 0.0f, 15.0f, 10.0f, 0.0f, 0.0f, 0.0f}},
    {"warm", {200, 150, 100}, {-0.35755205154418945f, 0.0f, 0.0f, 100.0f, -100.0f, 23.75f, -100.0f, 0.0f, 15.0f, 10.0f, 0.0f, 0.0f, 0.0f}},
};

TEST(AutoDevelop, UniformImages) {
  // 100 × 10 gives 1000 identical pixels per case, matching the table's note.
  for (const AutoCase& c : kUniform)
    EXPECT_EQ(values(auto_adjust_params(filled(100, 10, c.rgb))), c.expected) << c.name;
}

TEST(AutoDevelop, DocumentedExamplesRoundTheSameWay) {
  // Each image here is 1000 × 1, the same pixel count as the table but a different shape, and it
  // must give the same results.
  const AdjustParams grey = auto_adjust_params(filled(1000, 1, {128, 128, 128}));
  EXPECT_NEAR(grey.brightness, -0.0553f, 1e-4f);
  EXPECT_EQ(grey.contrast, 23.75f);
  const AdjustParams warm = auto_adjust_params(filled(1000, 1, {200, 150, 100}));
  EXPECT_NEAR(warm.brightness, -0.3576f, 1e-4f);
  // The `warm` row in `kUniform` shows the same clamped temperature.
  EXPECT_EQ(warm.temperature, -100.0f);  // clamped from -125
  const AdjustParams white = auto_adjust_params(filled(1000, 1, {255, 255, 255}));
  EXPECT_NEAR(white.brightness, -0.9944f, 1e-4f);
  EXPECT_EQ(white.highlights, -25.0f);
}

// Fewer than 200 samples: t_black is 0, so black is bin 0 although it is empty.
TEST(AutoDevelop, FewSamplesPutBlackAtBinZero) {
  // 10 × 10 gives only 100 pixels, under the 200 samples named above. Brightness, contrast and
  // blacks then differ from the 1000-pixel grey case.
  EXPECT_EQ(values(auto_adjust_params(filled(10, 10, {128, 128, 128}))),
            (std::array<float, 13>{1.0f, 0.0f, 0.0f, 100.0f, -0.0f, 9.0f, 0.0f, 0.0f, 15.0f, 10.0f, 0.0f, 0.0f, 0.0f}));
}

// Grey at even positions and black at odd ones: 400,000 pixels are sampled
// every second pixel (only grey seen), 399,999 pixels all of them.
TEST(AutoDevelop, SamplingStepFollowsThePixelCount) {
  auto striped = [](uint32_t width, uint32_t height) {
    ColorImage img = filled(width, height, {128, 128, 128});
    // Every odd pixel index gets its RGB set to 0 and keeps alpha 255.
    for (size_t i = 1; i < size_t(width) * height; i += 2)
      for (int c = 0; c < 3; ++c) img.rgba[4 * i + c] = 0;
    return img;
  };
  // 1000 × 400 pixels sampled at every second pixel see only grey, so the result equals the
  // uniform grey row.
  EXPECT_EQ(values(auto_adjust_params(striped(1000, 400))),
            (std::array<float, 13>{-0.0552825927734375f, 0.0f, 0.0f, 100.0f, -100.0f, 23.75f, 0.0f, 0.0f, 15.0f, 10.0f, 0.0f, 0.0f, 0.0f}));
  // 399,999 pixels are all sampled, so the black stripes enter, and the result matches the
  // few-samples case instead of grey.
  EXPECT_EQ(values(auto_adjust_params(striped(399999, 1))),
            (std::array<float, 13>{1.0f, 0.0f, 30.0f, 100.0f, -0.0f, 9.0f, 0.0f, 0.0f, 15.0f, 10.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(AutoDevelop, EmptyImage) {
  ColorImage empty;
  const AdjustParams p = auto_adjust_params(empty);
  // Every bin is reached at once: black 0, white 10, means raised to 1.
  EXPECT_EQ(p.brightness, 1.0f);
  EXPECT_EQ(p.shadows, 30.0f);
  EXPECT_EQ(p.temperature, 0.0f);
  EXPECT_EQ(p.tint, 0.0f);
  EXPECT_EQ(p.vibrance, 15.0f);
}

}  // namespace
}  // namespace vt
