#pragma once
// The develop settings' XMP attributes in packet order, shared by the writer
// and the reader so both name every setting the same way.
#include <array>

#include "develop/adjust.h"

namespace vt {

struct DevelopAttribute {
  float AdjustParams::*field;
  const char* name;
  int decimals;  // digits after the point in the written form
  const char* old_name = nullptr;  // read when `name` is absent (older packets of this program)
};

// The temperature is not listed: it is written and read in kelvin, with the
// white-balance mode, between the contrast and the tint.
inline constexpr std::array<DevelopAttribute, 6> kToneAttributes{{
    {&AdjustParams::brightness, "crs:Exposure2012", 2},
    {&AdjustParams::highlights, "crs:Highlights2012", 0},
    {&AdjustParams::shadows, "crs:Shadows2012", 0},
    {&AdjustParams::whites, "crs:Whites2012", 0},
    {&AdjustParams::blacks, "crs:Blacks2012", 0},
    {&AdjustParams::contrast, "crs:Contrast2012", 0},
}};
inline constexpr std::array<DevelopAttribute, 6> kColourAttributes{{
    {&AdjustParams::tint, "crs:Tint", 0},
    {&AdjustParams::vibrance, "crs:Vibrance", 0},
    {&AdjustParams::saturation, "crs:Saturation", 0},
    {&AdjustParams::texture, "crs:Texture", 0, "crs:Texture2012"},
    {&AdjustParams::clarity, "crs:Clarity2012", 0},
    {&AdjustParams::dehaze, "crs:Dehaze", 0},
}};

}  // namespace vt
