#pragma once
namespace vt {

// Thirteen develop values: brightness in EV (-1..+1), the rest -100..+100.
struct AdjustParams {
  float brightness = 0, highlights = 0, shadows = 0, whites = 0, blacks = 0, contrast = 0,
        temperature = 0, tint = 0, vibrance = 0, saturation = 0, texture = 0, clarity = 0,
        dehaze = 0;
};

}  // namespace vt
