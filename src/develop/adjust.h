#pragma once
#include <string>

namespace vt {

// Thirteen develop values: brightness in EV (-1..+1), the rest -100..+100.
// All zero means the photo is not developed.
struct AdjustParams {
  float brightness = 0, highlights = 0, shadows = 0, whites = 0, blacks = 0, contrast = 0,
        temperature = 0, tint = 0, vibrance = 0, saturation = 0, texture = 0, clarity = 0,
        dehaze = 0;
};

// Same settings: all thirteen values equal. Two NaN values count as equal, so
// settings read from an outside sidecar with a NaN still match their own
// develop texture instead of asking for a new develop every frame.
bool operator==(const AdjustParams& a, const AdjustParams& b);

// "AdjustParams { brightness: 0.0, highlights: 0.0, … }": each value in the
// shortest form that reads back as the same float; part of develop texture
// names, so equal settings give equal names.
std::string adjust_params_debug(const AdjustParams& p);

}  // namespace vt
