#pragma once
#include <array>
#include <string>

namespace vt {

// Thirteen develop values, in the order of the settings table below. All zero
// means the photo is not developed.
struct AdjustParams {
  float brightness = 0, highlights = 0, shadows = 0, whites = 0, blacks = 0, contrast = 0,
        temperature = 0, tint = 0, vibrance = 0, saturation = 0, texture = 0, clarity = 0,
        dehaze = 0;
};

// One develop setting under each of its names: the debug text, the XMP packet,
// the AI answer and the slider. Its range is the slider's and the clamp of an
// AI value (and of a temperature read from XMP); the develop routine itself
// takes any value.
struct DevelopSetting {
  float AdjustParams::*field;
  const char* name;       // in the debug text
  const char* xmp;        // written and read (the temperature in kelvin, with the white balance)
  int xmp_decimals;       // digits after the point in the written form
  const char* xmp_older;  // read when `xmp` is absent (older packets of this program), or null
  const char* ai_key;     // in an AI answer's JSON
  float lo, hi;
  const char* label;  // the slider's
};

// In the order of the fields, which is also the order of the debug text and
// of the XMP packet.
inline constexpr std::array<DevelopSetting, 13> kDevelopSettings{{
    {&AdjustParams::brightness, "brightness", "crs:Exposure2012", 2, nullptr, "Exposure2012", -1, 1, "Exposition"},
    {&AdjustParams::highlights, "highlights", "crs:Highlights2012", 0, nullptr, "Highlights2012", -100, 100,
     "H. lumières"},
    {&AdjustParams::shadows, "shadows", "crs:Shadows2012", 0, nullptr, "Shadows2012", -100, 100, "Ombres"},
    {&AdjustParams::whites, "whites", "crs:Whites2012", 0, nullptr, "Whites2012", -100, 100, "Blancs"},
    {&AdjustParams::blacks, "blacks", "crs:Blacks2012", 0, nullptr, "Blacks2012", -100, 100, "Noirs"},
    {&AdjustParams::contrast, "contrast", "crs:Contrast2012", 0, nullptr, "Contrast2012", -100, 100, "Contraste"},
    {&AdjustParams::temperature, "temperature", "crs:Temperature", 0, nullptr, "Temperature", -100, 100,
     "Température"},
    {&AdjustParams::tint, "tint", "crs:Tint", 0, nullptr, "Tint", -100, 100, "Teinte"},
    {&AdjustParams::vibrance, "vibrance", "crs:Vibrance", 0, nullptr, "Vibrance", -100, 100, "Vibrance"},
    {&AdjustParams::saturation, "saturation", "crs:Saturation", 0, nullptr, "Saturation", -100, 100, "Saturation"},
    {&AdjustParams::texture, "texture", "crs:Texture", 0, "crs:Texture2012", "Texture2012", -100, 100, "Texture"},
    {&AdjustParams::clarity, "clarity", "crs:Clarity2012", 0, nullptr, "Clarity2012", -100, 100, "Clarté"},
    {&AdjustParams::dehaze, "dehaze", "crs:Dehaze", 0, nullptr, "Dehaze", -100, 100, "Brume"},
}};

// Same settings: all thirteen values equal. Two NaN values count as equal, so
// settings read from an outside sidecar with a NaN still match their own
// develop texture instead of asking for a new develop every frame.
bool operator==(const AdjustParams& a, const AdjustParams& b);

// All thirteen values exactly 0 (a NaN is not 0): the photo is not developed.
bool develop_is_neutral(const AdjustParams& p);

// "AdjustParams { brightness: 0.0, highlights: 0.0, … }": each value in the
// shortest form that reads back as the same float; part of develop texture
// names, so equal settings give equal names.
std::string adjust_params_debug(const AdjustParams& p);

}  // namespace vt
