// Output bytes of the develop routine. Expected values were worked out from the
// documented formulas by derive_expected.py (single precision emulated step by
// step), and the edge cases by hand.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "develop/develop.h"

namespace vt {
namespace {

using Px = std::array<uint8_t, 4>;

ColorImage image_of(const std::vector<Px>& pixels) {
  ColorImage img;
  img.width = uint32_t(pixels.size());
  img.height = 1;
  for (const Px& p : pixels) img.rgba.insert(img.rgba.end(), p.begin(), p.end());
  return img;
}

std::vector<Px> pixels_of(const ColorImage& img) {
  std::vector<Px> out(img.rgba.size() / 4);
  for (size_t i = 0; i < out.size(); ++i)
    for (int c = 0; c < 4; ++c) out[i][c] = img.rgba[4 * i + c];
  return out;
}

// The last input is half transparent: its output is premultiplied.
const std::vector<Px> kInputs = {
    {100, 100, 100, 255}, {200, 50, 128, 255}, {30, 60, 90, 255}, {240, 220, 10, 255},
    {180, 140, 90, 128}};

AdjustParams with(const char* field, float value) {
  AdjustParams p;
  const std::string f = field;
  float* slot = f == "brightness"    ? &p.brightness
                : f == "highlights"  ? &p.highlights
                : f == "shadows"     ? &p.shadows
                : f == "whites"      ? &p.whites
                : f == "blacks"      ? &p.blacks
                : f == "contrast"    ? &p.contrast
                : f == "temperature" ? &p.temperature
                : f == "tint"        ? &p.tint
                : f == "vibrance"    ? &p.vibrance
                : f == "saturation"  ? &p.saturation
                : f == "texture"     ? &p.texture
                : f == "clarity"     ? &p.clarity
                                     : &p.dehaze;
  *slot = value;
  return p;
}

struct SliderCase {
  const char* field;
  float value;
  std::vector<Px> expected;
};

const SliderCase kSingle[] = {
    {"brightness", 0.5f, {{141, 141, 141, 255}, {255, 70, 181, 255}, {42, 84, 127, 255}, {255, 255, 14, 255}, {127, 99, 64, 128}}},
    {"brightness", -0.7f, {{61, 61, 61, 255}, {123, 30, 78, 255}, {18, 36, 55, 255}, {147, 135, 6, 255}, {55, 43, 28, 128}}},
    {"highlights", 60.0f, {{100, 100, 100, 255}, {200, 50, 128, 255}, {30, 60, 90, 255}, {218, 198, 0, 255}, {87, 67, 42, 128}}},
    {"shadows", 45.0f, {{105, 105, 105, 255}, {205, 55, 133, 255}, {45, 75, 105, 255}, {240, 220, 10, 255}, {90, 70, 45, 128}}},
    {"whites", 70.0f, {{100, 100, 100, 255}, {200, 50, 128, 255}, {30, 60, 90, 255}, {245, 225, 15, 255}, {90, 70, 45, 128}}},
    {"blacks", -55.0f, {{100, 100, 100, 255}, {200, 50, 128, 255}, {26, 56, 86, 255}, {240, 220, 10, 255}, {90, 70, 45, 128}}},
    {"contrast", -35.0f, {{108, 108, 108, 255}, {177, 74, 128, 255}, {60, 81, 101, 255}, {204, 191, 47, 255}, {82, 68, 51, 128}}},
    {"temperature", 40.0f, {{112, 102, 88, 255}, {224, 51, 112, 255}, {33, 61, 79, 255}, {255, 224, 8, 255}, {101, 71, 40, 128}}},
    {"tint", -60.0f, {{100, 94, 100, 255}, {200, 47, 128, 255}, {30, 56, 90, 255}, {240, 206, 10, 255}, {90, 66, 45, 128}}},
    {"vibrance", 80.0f, {{100, 100, 100, 255}, {215, 41, 131, 255}, {24, 61, 97, 255}, {240, 220, 4, 255}, {95, 69, 36, 128}}},
    {"saturation", 50.0f, {{100, 100, 100, 255}, {248, 23, 140, 255}, {17, 62, 107, 255}, {255, 228, 0, 255}, {98, 68, 31, 128}}},
    {"texture", 90.0f, {{87, 87, 87, 255}, {231, 16, 128, 255}, {0, 39, 78, 255}, {255, 246, 0, 255}, {101, 73, 37, 128}}},
    {"clarity", -65.0f, {{126, 126, 126, 255}, {132, 123, 128, 255}, {94, 104, 114, 255}, {168, 161, 84, 255}, {65, 64, 63, 128}}},
    {"dehaze", 75.0f, {{87, 87, 87, 255}, {232, 14, 128, 255}, {0, 29, 72, 255}, {255, 255, 0, 255}, {102, 73, 36, 128}}},
};

TEST(DevelopPixels, EachSliderAloneGivesTheDerivedBytes) {
  const ColorImage in = image_of(kInputs);
  for (const SliderCase& c : kSingle) {
    EXPECT_EQ(pixels_of(develop_pixels(in, with(c.field, c.value))), c.expected)
        << c.field << " " << c.value;
  }
}

TEST(DevelopPixels, AllThirteenTogether) {
  AdjustParams p;
  p.brightness = 0.3f, p.highlights = -40, p.shadows = 35, p.whites = 20, p.blacks = -15;
  p.contrast = 25, p.temperature = 30, p.tint = -10, p.vibrance = 40, p.saturation = -20;
  p.texture = 50, p.clarity = 30, p.dehaze = 15;
  // The yellow is past white by the clarity step: it is not stretched there.
  const std::vector<Px> expected = {
      {143, 118, 90, 255}, {255, 4, 162, 255}, {0, 34, 74, 255}, {255, 255, 64, 255}, {128, 116, 57, 128}};
  EXPECT_EQ(pixels_of(develop_pixels(image_of(kInputs), p)), expected);
}

TEST(DevelopPixels, DocumentedSingleValues) {
  struct Case {
    AdjustParams params;
    Px in, out;
  };
  const Case cases[] = {
      {with("brightness", 1), {100, 100, 100, 255}, {200, 200, 200, 255}},
      {with("brightness", 1), {200, 200, 200, 255}, {255, 255, 255, 255}},
      // 1 + 0.05 in single precision lies just below 1.05: 104.99999 gives 104.
      {with("temperature", 100), {100, 100, 100, 255}, {130, 104, 70, 255}},
      {with("temperature", -100), {100, 100, 100, 255}, {70, 95, 130, 255}},
      {with("tint", 100), {100, 100, 100, 255}, {100, 110, 100, 255}},
      {with("contrast", 100), {200, 50, 128, 255}, {255, 0, 128, 255}},
      // C - 1 within the float epsilon: the contrast step is skipped.
      {with("contrast", 1e-5f), {201, 50, 127, 255}, {201, 50, 127, 255}},
      // Luma 0.5 or below: highlights have no effect; above, they darken:
      // 200 - 2 (200/255 - 0.5) x 60 = 165.88.
      {with("highlights", 100), {127, 127, 127, 255}, {127, 127, 127, 255}},
      {with("highlights", 100), {200, 200, 200, 255}, {165, 165, 165, 255}},
      // Saturation -100: every channel becomes the luma 124.3, truncated.
      {with("saturation", -100), {10, 200, 30, 255}, {124, 124, 124, 255}},
      {with("vibrance", 100), {0, 0, 0, 255}, {0, 0, 0, 255}},
      {with("brightness", 1), {5, 6, 7, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pixels_of(develop_pixels(image_of({c.in}), c.params)), std::vector<Px>{c.out})
        << adjust_params_debug(c.params);
}

// Clarity and texture weigh their stretch by 1 - f², f the luma offset; a pixel
// that earlier steps pushed past white or below black sits at the end of the
// range (f = ±1) and is left alone instead of having its colours inverted.
TEST(DevelopPixels, ClarityAndTextureLeaveOutOfRangePixelsAlone) {
  struct Case {
    AdjustParams params;
    Px in, out;
  };
  AdjustParams bright_clarity = with("brightness", 1), bright_texture = with("brightness", 1),
               dark_clarity = with("blacks", -100);
  bright_clarity.clarity = 43;
  bright_texture.texture = 100;
  dark_clarity.clarity = 43;
  const Case cases[] = {
      // Exposure doubles the yellow to (500, 440, 80), luma 1.64: unclamped the
      // stretch factor would be -1.71 and the pixel would turn blue (0, 0, 210).
      {bright_clarity, {250, 220, 40, 255}, {255, 255, 80, 255}},
      {bright_texture, {250, 220, 40, 255}, {255, 255, 80, 255}},
      // Blacks take (10, 10, 10) to -23.7 (f = -1.19): it stays black, not (16, 16, 16).
      {dark_clarity, {10, 10, 10, 255}, {0, 0, 0, 255}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pixels_of(develop_pixels(image_of({c.in}), c.params)), std::vector<Px>{c.out})
        << adjust_params_debug(c.params);
}

TEST(DevelopPixels, NeutralSettingsKeepEveryByte) {
  ColorImage in;
  in.width = 37, in.height = 11;
  for (uint32_t i = 0; i < in.width * in.height * 4; ++i) in.rgba.push_back(uint8_t(i * 7919 % 251));
  for (size_t i = 3; i < in.rgba.size(); i += 4) in.rgba[i] = 255;
  EXPECT_EQ(develop_pixels(in, AdjustParams{}).rgba, in.rgba);
}

TEST(DevelopPixels, EmptyImagesStayEmpty) {
  ColorImage in;
  in.width = 0, in.height = 5;
  const ColorImage out = develop_pixels(in, with("brightness", 1));
  EXPECT_EQ(out.width, 0u);
  EXPECT_EQ(out.height, 5u);
  EXPECT_TRUE(out.rgba.empty());
}

TEST(DevelopPixels, PoolVersionMatchesTheSerialOne) {
  ColorImage in;
  in.width = 613, in.height = 97;  // rows not a multiple of the runs
  for (uint32_t i = 0; i < in.width * in.height; ++i) {
    const uint8_t px[4] = {uint8_t(i % 256), uint8_t(i / 7 % 256), uint8_t(i / 613 * 2), 255};
    in.rgba.insert(in.rgba.end(), px, px + 4);
  }
  AdjustParams p = with("clarity", 40);
  p.temperature = -20, p.vibrance = 30, p.shadows = 15;
  EXPECT_EQ(develop_pixels_parallel(in, p).rgba, develop_pixels(in, p).rgba);
}

// Settings read from an outside sidecar may be NaN or infinite: the output is
// still well defined (NaN channels give 0, infinite ones clamp).
TEST(DevelopPixels, NonFiniteSettingsGiveDefinedBytes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const ColorImage in = image_of({{100, 100, 100, 255}, {0, 0, 0, 255}});
  struct Case {
    AdjustParams params;
    std::vector<Px> out;
  };
  const Case cases[] = {
      {with("brightness", nan), {{0, 0, 0, 255}, {0, 0, 0, 255}}},
      // 100 x inf is inf (255); 0 x inf is NaN (0).
      {with("brightness", inf), {{255, 255, 255, 255}, {0, 0, 0, 255}}},
      // 0 x inf in the highlights term is NaN even below mid-grey.
      {with("highlights", -inf), {{0, 0, 0, 255}, {0, 0, 0, 255}}},
      {with("shadows", inf), {{255, 255, 255, 255}, {255, 255, 255, 255}}},
      // A NaN contrast or saturation factor fails the skip test: no change.
      {with("contrast", nan), {{100, 100, 100, 255}, {0, 0, 0, 255}}},
      {with("saturation", nan), {{100, 100, 100, 255}, {0, 0, 0, 255}}},
      {with("vibrance", nan), {{0, 0, 0, 255}, {0, 0, 0, 255}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pixels_of(develop_pixels(in, c.params)), c.out) << adjust_params_debug(c.params);
}

}  // namespace
}  // namespace vt
