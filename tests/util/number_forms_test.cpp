// Number forms of the sidecars: signed values, crop edges, kelvin, the decimal grammar.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "util/number_forms.h"

namespace vt {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Every result carries a sign, even a zero one: -0.004 gives "-0.00" and -0.3 with no decimals
// gives "-0". An exact tie rounds to the even digit, so 12.5 gives "+12" and 13.5 gives "+14".
TEST(NumberForms, SignedValues) {
  struct Case {
    float v;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {0.5f, 2, "+0.50"},   {-0.004f, 2, "-0.00"}, {-1.0f, 2, "-1.00"},  {0.35f, 2, "+0.35"},
      {0.125f, 2, "+0.12"},  // exact tie, even digit
      {0.375f, 2, "+0.38"},  // exact tie, even digit
      {0.005f, 2, "+0.00"},  // the float lies just below 0.005
      {12.5f, 0, "+12"},     {13.5f, 0, "+14"},    {-0.3f, 0, "-0"},     {2.5f, 0, "+2"},
      {-40.0f, 0, "-40"},    {100.0f, 0, "+100"},  {kNaN, 0, "NaN"},     {kNaN, 2, "NaN"},
      {kInf, 0, "+inf"},     {-kInf, 2, "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_signed(c.v, c.decimals), c.text) << c.v;
}

// Crop edges always print six decimals, and -0.0 loses its sign.
TEST(NumberForms, CropEdgesAndKelvin) {
  EXPECT_EQ(format_crop_edge(0.125f), "0.125000");
  EXPECT_EQ(format_crop_edge(-0.0f), "0.000000");
  EXPECT_EQ(format_crop_edge(0.998f), "0.998000");
  EXPECT_EQ(format_crop_edge(1.0f), "1.000000");
  EXPECT_EQ(format_crop_edge(kNaN), "NaN");

  struct Case {
    float t;
    uint32_t kelvin;
  };
  // Every case but NaN lands between 2000 and 50000, and the infinities reach exactly those ends.
  // 0.03 gives 5500 and -0.03 gives 5499, so the two signs differ just around zero.
  const Case cases[] = {{10.0f, 5700},    {-200.0f, 2000}, {0.03f, 5500},  {100.0f, 7500}, {-100.0f, 3500},
                        {2300.0f, 50000}, {kNaN, 0},       {-kInf, 2000}, {kInf, 50000}, {-0.03f, 5499}};
  for (const Case& c : cases) EXPECT_EQ(temperature_to_kelvin(c.t), c.kelvin) << c.t;
}

TEST(NumberForms, DecimalGrammar) {
  struct Case {
    const char* text;
    std::optional<float> value;
  };
  // The accepted grammar is an optional sign, digits with at most one dot and at least one digit,
  // then an optional exponent that has digits. Leading zeros pass. Spaces, commas, hex, a second
  // dot or sign, and a suffix all fail.
  const Case cases[] = {
      {"+0.50", 0.5f},  {"-1", -1.0f},      {".5", 0.5f},      {"5.", 5.0f},     {"1e3", 1000.0f},
      {"1E-1", 0.1f},   {"+2.5e+1", 25.0f}, {"007", 7.0f},     {"1,5", {}},      {"1 2", {}},
      {" 1", {}},       {"1 ", {}},         {"", {}},          {".", {}},        {"+", {}},
      {"e5", {}},       {"1e", {}},         {"1e+", {}},       {"0x10", {}},     {"nan(1)", {}},
      {"infinit", {}},  {"1.2.3", {}},      {"--1", {}},       {"1f", {}},
  };
  for (const Case& c : cases) {
    const auto v = parse_decimal(c.text);
    ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
    if (v) {
      // The comparison is exact, so a parse must round to the same float as the literal.
      EXPECT_EQ(*v, *c.value) << c.text;
    }
  }
  // Infinity words parse in any letter case, with an optional sign, but only whole: "infinit"
  // above fails.
  for (const char* word : {"inf", "-INF", "Infinity", "+infinity"}) {
    const auto v = parse_decimal(word);
    ASSERT_TRUE(v) << word;
    EXPECT_TRUE(std::isinf(*v)) << word;
    EXPECT_EQ(*v < 0, word[0] == '-') << word;
  }
  for (const char* word : {"nan", "NaN", "-nan"}) {
    const auto v = parse_decimal(word);
    ASSERT_TRUE(v) << word;
    EXPECT_TRUE(std::isnan(*v)) << word;
  }
  // An overflowing decimal gives infinity instead of failing.
  EXPECT_EQ(parse_decimal("1e50"), kInf);
  // saturate_i8 cuts toward zero (-1.9 gives -1), clamps to the int8 range, and maps NaN to 0.
  EXPECT_EQ(saturate_i8(kNaN), 0);
  EXPECT_EQ(saturate_i8(-1.9f), -1);
  EXPECT_EQ(saturate_i8(1000.0f), 127);
  EXPECT_EQ(saturate_i8(-kInf), -128);
}

}  // namespace
}  // namespace vt
