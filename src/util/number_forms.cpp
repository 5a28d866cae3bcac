/*
 * Formats and parses the numbers of panel read-outs and sidecars. NaN and infinities are spelled
 * out before any printf call, parsed text must pass a strict grammar before strtof_l reads it in a
 * private "C" locale, and float-to-integer conversions clamp before they cast.
 */
#include "util/number_forms.h"

#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vt {

std::string fixed_text(double v, int decimals) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // The program never changes LC_NUMERIC, so printf's decimal point is '.'.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

namespace {

std::optional<std::string> special_text(float v, bool plus) {
  if (std::isnan(v)) return std::string("NaN");
  // `plus` only chooses "+inf" over "inf"; negative infinity is "-inf" either way.
  if (std::isinf(v)) return std::string(v < 0 ? "-inf" : (plus ? "+inf" : "inf"));
  return std::nullopt;
}

locale_t c_locale() {
  // Made once on first use and shared by all callers.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
  return loc;
}

bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool decimal_grammar(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::string_view rest = s.substr(i);
  if (ieq(rest, "inf") || ieq(rest, "infinity") || ieq(rest, "nan")) return true;
  size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  // Digits on both sides of the point count together: ".5" and "5." pass, "." fails.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    // "1e" and "1e+" fail here.
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

}  // namespace

std::string format_signed(float value, int decimals) {
  if (auto s = special_text(value, true)) return *s;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%+.*f", decimals, static_cast<double>(value));
  return buf;
}

std::string format_crop_edge(float value) {
  if (auto s = special_text(value, false)) return *s;
  char buf[64];
  // Adding +0.0f turns a negative zero into positive zero before printing.
  std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(value + 0.0f));
  return buf;
}

uint32_t temperature_to_kelvin(float t) {
  float k = t * 20.0f + 5500.0f;
  // NaN would pass both clamps below, so it is caught first. t = 10 gives 5700; t = -200 gives
  // 1500, raised to 2000.
  if (std::isnan(k)) return 0;
  if (k < 2000.0f) k = 2000.0f;
  if (k > 50000.0f) k = 50000.0f;
  return saturate_u32(k);
}

std::optional<float> parse_decimal(std::string_view text) {
  if (!decimal_grammar(text)) return std::nullopt;
  // Copied for the terminating NUL that strtof_l needs.
  const std::string s(text);
  return strtof_l(s.c_str(), nullptr, c_locale());
}

int8_t saturate_i8(float v) {
  if (std::isnan(v)) return 0;
  // Clamped before the cast, as converting an out-of-range float is undefined; inside, the cast
  // truncates toward zero, -1.7 giving -1.
  if (v <= -128.0f) return -128;
  if (v >= 127.0f) return 127;
  return static_cast<int8_t>(v);
}

uint32_t saturate_u32(float v) {
  if (std::isnan(v) || v <= 0.0f) return 0;
  if (v >= 4294967295.0f) return 4294967295u;
  return static_cast<uint32_t>(v);
}

}  // namespace vt
