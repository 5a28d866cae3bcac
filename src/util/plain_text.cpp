/*
 * Trims Unicode White_Space from both ends of UTF-8 text by matching encoded bytes, forward from
 * the start and backward from the end, without decoding or validating the rest.
 */
#include "util/plain_text.h"


namespace vt {

namespace {

// Byte length of a White_Space character starting at s[i], or 0.
size_t space_at(std::string_view s, size_t i) {
  // Bytes past the end read as 0, which matches no continuation byte, so a truncated sequence
  // counts as no space.
  const auto b = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  const unsigned c = b(0);
  if (c == 0x20 || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;
  if (c == 0xE2 && b(1) == 0x80 && ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
    return 3;
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;
  return 0;
}

// Byte length of a White_Space character ending at s[n-1], or 0.
size_t space_before(std::string_view s, size_t n) {
  for (size_t len = 1; len <= 3 && len <= n; ++len)
    if (space_at(s.substr(0, n), n - len) == len) return len;
  return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view s) {
  size_t start = 0;
  while (size_t n = space_at(s, start)) start += n;
  size_t stop = s.size();
  while (stop > start) {
    const size_t n = space_before(s.substr(start), stop - start);
    if (n == 0) break;
    stop -= n;
  }
  return s.substr(start, stop - start);
}

}  // namespace vt
