#include "sidecars/read_checks.h"

namespace vt {

namespace {

// Clamp that keeps NaN.
float clamp_keep_nan(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

float checked_develop_value(const DevelopSetting& setting, float value) {
  if (setting.field != &AdjustParams::temperature) return value;
  return clamp_keep_nan(value, setting.lo, setting.hi);
}

std::optional<CropRect> checked_crop(float left, float top, float right, float bottom) {
  const auto edge = [](float v) { return clamp_keep_nan(v, 0.0f, 1.0f); };
  const CropRect c{edge(left), edge(top), edge(right), edge(bottom)};
  // Comparisons with NaN are false: an edge that is not a number orders nothing.
  const bool ordered = c.bottom > c.top && c.right > c.left;
  if (!ordered || is_full_frame(c)) return std::nullopt;
  return c;
}

}  // namespace vt
