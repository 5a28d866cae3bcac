/*
 * Equality, the neutral test and the debug text of AdjustParams. Each walks kDevelopSettings, so
 * the thirteen fields are visited in table order. append_float gives the debug text its shortest
 * round-trip digits.
 */
#include "develop/adjust.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace vt {

namespace {

// Shortest round-trip digits, written as plain decimals for magnitudes in
// [1e-4, 1e16) with ".0" on whole numbers ("123456790.0", not the exact
// "123456792.0"), otherwise as "1.5e-7" (no '+', no leading zeros).
void append_float(std::string& out, float v) {
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
    return;
  }
  char buf[64];
  // Shortest scientific form: 0.5 gives "5e-01", so the mantissa is "5" and the exponent −1.
  auto r = std::to_chars(buf, std::end(buf), v, std::chars_format::scientific);
  const std::string_view text(buf, size_t(r.ptr - buf));
  const size_t e = text.find('e');
  const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  std::string_view mantissa = text.substr(0, e);
  if (mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  const float mag = std::fabs(v);
  // Zero bypasses the range test: "0e+00" ends up as "0.0" below.
  if (mag != 0.0f && (mag < 1e-4f || mag >= 1e16f)) {
    out += mantissa;
    out += 'e';
    out += std::to_string(exponent);
    return;
  }
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  // 0.05 gives digits "5" with exponent −2: "0." plus one '0' plus "5" makes "0.05".
  if (exponent < 0) {
    out += "0.";
    out.append(size_t(-exponent - 1), '0');
    out += digits;
    return;
  }
  const size_t whole = size_t(exponent) + 1;
  // 100 gives digits "1" and three whole places: "100.0". 1234.5 gives "12345" and four whole
  // places: "1234.5".
  if (digits.size() <= whole) {
    out += digits;
    out.append(whole - digits.size(), '0');
    out += ".0";
  } else {
    out += digits.substr(0, whole);
    out += '.';
    out += digits.substr(whole);
  }
}

}  // namespace

bool operator==(const AdjustParams& a, const AdjustParams& b) {
  for (const DevelopSetting& s : kDevelopSettings) {
    const float x = a.*s.field, y = b.*s.field;
    // NaN equals NaN here, unlike plain float comparison.
    if (!(x == y || (std::isnan(x) && std::isnan(y)))) return false;
  }
  return true;
}

bool develop_is_neutral(const AdjustParams& p) {
  for (const DevelopSetting& s : kDevelopSettings)
    if (!(p.*s.field == 0.0f)) return false;
  return true;
}

std::string adjust_params_debug(const AdjustParams& p) {
  std::string out = "AdjustParams { ";
  bool first = true;
  for (const DevelopSetting& s : kDevelopSettings) {
    if (!first) out += ", ";
    first = false;
    out += s.name;
    out += ": ";
    append_float(out, p.*s.field);
  }
  out += " }";
  return out;
}

}  // namespace vt
