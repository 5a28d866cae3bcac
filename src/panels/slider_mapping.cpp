/*
 * Pure arithmetic behind the develop sliders: the step size, snapping a track position to a value,
 * the thresholds for taking a move or a reset, and the read-out text. None of it draws anything.
 */
#include "panels/slider_mapping.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "util/number_forms.h"

namespace vt {

float slider_step(float lo, float hi) { return hi - lo <= 50.0f ? 0.01f : 1.0f; }

float slider_candidate(float lo, float hi, float f) {
  float step = slider_step(lo, hi);
  f = std::clamp(f, 0.0f, 1.0f);
  // The value is rounded to a whole number of steps. For example, on [-1, 1] with f = 0.75,
  // 0.5/0.01 rounds to 50, giving 0.5. On [-100, 100] with f = 0.5025, 0.5 rounds away from zero
  // to 1.
  float n = std::round((lo + f * (hi - lo)) / step);
  // + 0.0f turns the -0 of a small negative pick into 0.
  return n * step + 0.0f;
}

bool slider_takes(float value, float candidate, float step) {
  if (!std::isfinite(value)) return true;
  // With a step of 0.01, a candidate 0.004 away from the value is ignored, while one 0.01 away is
  // taken.
  return std::fabs(candidate - value) > step / 2.0f;
}

bool slider_resets(float value) {
  if (!std::isfinite(value)) return true;
  // Values within FLT_EPSILON of 0 count as already reset.
  return std::fabs(value - 0.0f) > FLT_EPSILON;
}

bool slider_value_muted(float value) { return std::fabs(value) < FLT_EPSILON; }

std::string slider_value_text(float value, float lo, float hi) {
  int decimals = hi - lo <= 50.0f ? 2 : 0;
  // -0 compares equal to 0, so this assignment turns -0 into +0.
  if (value == 0.0f) value = 0.0f;  // no sign on -0
  std::string text = fixed_text(value, decimals);
  return value > 0.0f ? "+" + text : text;
}

float slider_x(float value, float lo, float hi, float left, float span) {
  // This is the inverse of slider_candidate before snapping. It assumes hi != lo.
  return left + (value - lo) / (hi - lo) * span;
}

}  // namespace vt
