#pragma once
// A text width of one unit per character (UTF-8 continuation bytes add
// nothing), so that where a line is shortened can be worked out by hand.
#include <string_view>

namespace vt::test {

inline float one_per_char(std::string_view s) {
  float w = 0.0f;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) w += 1.0f;
  return w;
}

}  // namespace vt::test
