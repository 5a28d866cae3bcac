// Value mapping and read-out of the develop sliders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "panels/slider_mapping.h"

namespace vt {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(SliderMapping, StepFollowsTheRange) {
  EXPECT_FLOAT_EQ(slider_step(-1, 1), 0.01f);
  EXPECT_FLOAT_EQ(slider_step(0, 50), 0.01f);
  EXPECT_FLOAT_EQ(slider_step(0, 51), 1.0f);
  EXPECT_FLOAT_EQ(slider_step(-100, 100), 1.0f);
}

TEST(SliderMapping, PointerFractionToValue) {
  struct Case {
    float lo, hi, f, value;
  } cases[] = {
      {-1, 1, 0.75f, 0.5f},      // three quarters of "Exposition"
      {-1, 1, 0.0f, -1.0f},      // far left
      {-1, 1, 1.0f, 1.0f},       // far right
      {-1, 1, -0.4f, -1.0f},     // pointer left of the track
      {-1, 1, 1.3f, 1.0f},       // pointer right of the track
      {-1, 1, 0.6234f, 0.25f},   // -1 + 1.2468 = 0.2468 → 25 hundredths
      {-100, 100, 0.5f, 0.0f},   // middle of "Ombres"
      {-100, 100, 0.5025f, 1.0f},   // 0.5 exactly: halves go away from zero
      {-100, 100, 0.4975f, -1.0f},  // -0.5 exactly
      {-100, 100, 0.123f, -75.0f},  // -75.4
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(slider_candidate(c.lo, c.hi, c.f), c.value) << c.lo << " " << c.f;
  // A tiny negative pick is 0, not -0 (so it reads "0.00", not "-0.00").
  EXPECT_FALSE(std::signbit(slider_candidate(-1, 1, 0.4999f)));
}

TEST(SliderMapping, HalfAStepIsNotAMove) {
  struct Case {
    float value, candidate, step;
    bool takes;
  } cases[] = {
      {0.5f, 0.5f, 0.01f, false},
      {0.503f, 0.5f, 0.01f, false},  // sidecar value off the grid, within half a step
      {0.3f, 0.31f, 0.01f, true},
      {10.4f, 10.0f, 1.0f, false},
      {10.6f, 10.0f, 1.0f, true},
      {2.0f, 1.0f, 0.01f, true},  // out of range: the first click brings it back
      // Non-finite values can always be replaced.
      {kNaN, 0.0f, 0.01f, true},
      {kInf, 1.0f, 1.0f, true},
      {-kInf, -1.0f, 0.01f, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(slider_takes(c.value, c.candidate, c.step), c.takes) << c.value << " → " << c.candidate;
}

TEST(SliderMapping, DoubleClickResets) {
  EXPECT_FALSE(slider_resets(0.0f));
  EXPECT_FALSE(slider_resets(-0.0f));
  EXPECT_FALSE(slider_resets(1e-8f));
  EXPECT_TRUE(slider_resets(0.01f));
  EXPECT_TRUE(slider_resets(-35.0f));
  EXPECT_TRUE(slider_resets(kNaN));
  EXPECT_TRUE(slider_resets(kInf));
}

TEST(SliderMapping, ValueText) {
  struct Case {
    float value, lo, hi;
    const char* text;
    bool muted;
  } cases[] = {
      {0.5f, -1, 1, "+0.50", false},
      {-1.0f, -1, 1, "-1.00", false},
      {1.0f, -1, 1, "+1.00", false},
      {0.0f, -1, 1, "0.00", true},
      {-0.0f, -1, 1, "0.00", true},
      {-0.004f, -1, 1, "-0.00", false},  // negative values keep their sign
      {0.125f, -1, 1, "+0.12", false},   // exactly half: to even
      {2.0f, -1, 1, "+2.00", false},
      {0.0f, -100, 100, "0", true},
      {35.0f, -100, 100, "+35", false},
      {-100.0f, -100, 100, "-100", false},
      {12.5f, -100, 100, "+12", false},
      {kNaN, -100, 100, "NaN", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(slider_value_text(c.value, c.lo, c.hi), c.text) << c.value;
    EXPECT_EQ(slider_value_muted(c.value), c.muted) << c.value;
  }
}

TEST(SliderMapping, KnobPositionIsNotClamped) {
  EXPECT_FLOAT_EQ(slider_x(0.0f, -1, 1, 100, 200), 200);
  EXPECT_FLOAT_EQ(slider_x(-1.0f, -1, 1, 100, 200), 100);
  EXPECT_FLOAT_EQ(slider_x(2.0f, -1, 1, 100, 200), 400);  // beyond the right end (300)
  EXPECT_FLOAT_EQ(slider_x(-50.0f, -100, 100, 0, 100), 25);
}

}  // namespace
}  // namespace vt
