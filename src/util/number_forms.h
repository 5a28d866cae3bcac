#pragma once
// Number texts, independent of the C locale settings: the panels' read-outs,
// file-name templates, and the XMP sidecars' own forms.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// `v` with `decimals` digits after the point, rounded half to even on the exact
// binary value; independent of the locale. NaN reads "NaN", infinities "inf"/"-inf".
std::string fixed_text(double v, int decimals);

// Sign always written, rounded from the exact single-precision value, ties to
// even: "+0.50", "-0.00" (decimals 2) or "+12", "-0" (decimals 0).
// NaN is "NaN", infinities "+inf" and "-inf".
std::string format_signed(float value, int decimals);

// Six decimals without plus sign ("0.125000"); -0 prints as "0.000000".
std::string format_crop_edge(float value);

// Slider temperature to kelvin: trunc(clamp(t * 20 + 5500, 2000, 50000)) in
// single precision; NaN gives 0.
uint32_t temperature_to_kelvin(float t);

// A complete decimal number: optional sign, digits with an optional point
// (".5" and "5." included), optional exponent; or inf, infinity, nan in any
// case with an optional sign. Anything else (comma, spaces, trailing text,
// hexadecimal) is absent.
std::optional<float> parse_decimal(std::string_view text);

// Saturating conversions; NaN gives 0.
int8_t saturate_i8(float value);
uint32_t saturate_u32(float value);

}  // namespace vt
