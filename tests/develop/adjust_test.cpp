// The develop settings table, their debug text, equality and neutrality.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "develop/adjust.h"

namespace vt {
namespace {

TEST(AdjustParams, NeutralDebugText) {
  // The neutral settings print all 13 fields in declaration order, each as "0.0".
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
  // Values use the shortest text that reads back as the same float. An integral value gets ".0",
  // and exponents have no '+' sign or padding. 0.0001 stays plain while 9.9e-5 uses an exponent,
  // and 123456789 prints as the nearest float, 123456790.0. Negative zero keeps its sign.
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
    // `dehaze` is the last field, so comparing only the text's tail checks its form.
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

// Equality compares the fields as numbers, so -0.0 equals 0.0 and a tiny non-zero value does not.
// Unlike plain float comparison, any two NaN fields count as equal, whatever their sign.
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

// Every setting under each of its names, in the order of the fields.
TEST(DevelopSettings, EachRowNamesItsOwnField) {
  // The fields mirror one table row: the name, the XMP name and its decimals, an older XMP name, a
  // key, the range and the display label.
  struct Row {
    const char *name, *xmp;
    int decimals;
    const char *older, *ai_key;
    float lo, hi;
    const char* label;
  };
  const Row rows[] = {
      {"brightness", "crs:Exposure2012", 2, nullptr, "Exposure2012", -1, 1, "Exposition"},
      {"highlights", "crs:Highlights2012", 0, nullptr, "Highlights2012", -100, 100, "H. lumières"},
      {"shadows", "crs:Shadows2012", 0, nullptr, "Shadows2012", -100, 100, "Ombres"},
      {"whites", "crs:Whites2012", 0, nullptr, "Whites2012", -100, 100, "Blancs"},
      {"blacks", "crs:Blacks2012", 0, nullptr, "Blacks2012", -100, 100, "Noirs"},
      {"contrast", "crs:Contrast2012", 0, nullptr, "Contrast2012", -100, 100, "Contraste"},
      {"temperature", "crs:Temperature", 0, nullptr, "Temperature", -100, 100, "Température"},
      {"tint", "crs:Tint", 0, nullptr, "Tint", -100, 100, "Teinte"},
      {"vibrance", "crs:Vibrance", 0, nullptr, "Vibrance", -100, 100, "Vibrance"},
      {"saturation", "crs:Saturation", 0, nullptr, "Saturation", -100, 100, "Saturation"},
      {"texture", "crs:Texture", 0, "crs:Texture2012", "Texture2012", -100, 100, "Texture"},
      {"clarity", "crs:Clarity2012", 0, nullptr, "Clarity2012", -100, 100, "Clarté"},
      {"dehaze", "crs:Dehaze", 0, nullptr, "Dehaze", -100, 100, "Brume"},
  };
  ASSERT_EQ(std::size(rows), kDevelopSettings.size());
  const std::string neutral = adjust_params_debug(AdjustParams{});
  for (size_t i = 0; i < kDevelopSettings.size(); ++i) {
    const DevelopSetting& d = kDevelopSettings[i];
    const Row& r = rows[i];
    EXPECT_STREQ(d.name, r.name);
    EXPECT_STREQ(d.xmp, r.xmp);
    EXPECT_EQ(d.xmp_decimals, r.decimals) << r.name;
    if (r.older)
      EXPECT_STREQ(d.xmp_older, r.older);
    else
      EXPECT_EQ(d.xmp_older, nullptr) << r.name;
    EXPECT_STREQ(d.ai_key, r.ai_key);
    EXPECT_EQ(d.lo, r.lo) << r.name;
    EXPECT_EQ(d.hi, r.hi) << r.name;
    EXPECT_STREQ(d.label, r.label);
    // The row's field is the one its name stands for in the debug text, and no other.
    AdjustParams p;
    // `field` is a pointer to a member, so this sets exactly the field the row names.
    p.*d.field = 2.5f;
    std::string expected = neutral;
    const std::string value = std::string(r.name) + ": 0.0";
    // The "{ " or ", " prefix makes the search match a whole field name and not the tail of
    // another name; at + 2 then skips that prefix.
    const size_t at = expected.find(std::string(i == 0 ? "{ " : ", ") + value);
    ASSERT_NE(at, std::string::npos) << r.name;
    expected.replace(at + 2, value.size(), std::string(r.name) + ": 2.5");
    EXPECT_EQ(adjust_params_debug(p), expected);
  }
}

// Neutral means each field compares equal to zero, so -0.0 is neutral while 1e-30 and NaN are not.
TEST(DevelopSettings, NeutralMeansEveryValueExactlyZero) {
  AdjustParams p;
  EXPECT_TRUE(develop_is_neutral(p));
  p.dehaze = -0.0f;
  EXPECT_TRUE(develop_is_neutral(p));
  p.dehaze = 1e-30f;
  EXPECT_FALSE(develop_is_neutral(p));
  p.dehaze = 0;
  p.tint = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(develop_is_neutral(p));
  // Each setting alone makes the photo developed.
  for (const DevelopSetting& d : kDevelopSettings) {
    AdjustParams one;
    // A single field at -1 must already count as developed, so no field may be missing from the
    // neutrality check.
    one.*d.field = -1.0f;
    EXPECT_FALSE(develop_is_neutral(one)) << d.name;
  }
}

}  // namespace
}  // namespace vt
