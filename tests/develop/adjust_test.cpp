// Debug text and equality of the develop settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "develop/adjust.h"

namespace vt {
namespace {

TEST(AdjustParams, NeutralDebugText) {
  EXPECT_EQ(adjust_params_debug(AdjustParams{}),
            "AdjustParams { brightness: 0.0, highlights: 0.0, shadows: 0.0, whites: 0.0, "
            "blacks: 0.0, contrast: 0.0, temperature: 0.0, tint: 0.0, vibrance: 0.0, "
            "saturation: 0.0, texture: 0.0, clarity: 0.0, dehaze: 0.0 }");
}

// Each value in the shortest form that reads back as the same float.
TEST(AdjustParams, ValueForms) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.35f, "0.35"},        {-12.0f, "-12.0"},      {100.0f, "100.0"},
      {0.1f, "0.1"},          {-0.0552825927734375f, "-0.055282593"},
      {1e-5f, "1e-5"},        {1.5e-7f, "1.5e-7"},    {0.0001f, "0.0001"},
      {9.9e-5f, "9.9e-5"},    {1e16f, "1e16"},        {1.2345e20f, "1.2345e20"},
      {123456789.0f, "123456790.0"},                  {-0.0f, "-0.0"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
  };
  for (const Case& c : cases) {
    AdjustParams p;
    p.dehaze = c.value;
    const std::string text = adjust_params_debug(p);
    const std::string tail = std::string("dehaze: ") + c.text + " }";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << c.text;
  }
  AdjustParams p;
  p.brightness = 0.3f;
  p.tint = -7.5f;
  EXPECT_EQ(adjust_params_debug(p),
            "AdjustParams { brightness: 0.3, highlights: 0.0, shadows: 0.0, whites: 0.0, "
            "blacks: 0.0, contrast: 0.0, temperature: 0.0, tint: -7.5, vibrance: 0.0, "
            "saturation: 0.0, texture: 0.0, clarity: 0.0, dehaze: 0.0 }");
}

TEST(AdjustParams, Equality) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  AdjustParams a, b;
  EXPECT_TRUE(a == b);
  b.clarity = 1e-30f;
  EXPECT_FALSE(a == b);
  b.clarity = -0.0f;  // equal as numbers
  EXPECT_TRUE(a == b);
  a.texture = nan;
  EXPECT_FALSE(a == b);
  b.texture = -nan;  // two NaN settings are the same settings
  EXPECT_TRUE(a == b);
  b.contrast = 5;
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace vt
