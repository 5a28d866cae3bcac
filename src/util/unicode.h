#pragma once
// UTF-8 helpers: validation, lossy repair and the full Unicode lowercase mapping.
#include <string>
#include <string_view>

namespace vt {

bool is_valid_utf8(std::string_view s);

// Invalid sequences become U+FFFD, one per maximal subpart.
std::string utf8_lossy(std::string_view s);

// Full Unicode lowercase (root locale: "İ" -> "i̇", final sigma); the input is
// made valid first as utf8_lossy does.
std::string unicode_lower(std::string_view s);

}  // namespace vt
