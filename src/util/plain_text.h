#pragma once
// White-space trimming shared by the XMP reader and the IPTC form.
#include <string_view>

namespace vt {

// Removes characters with the Unicode White_Space property from both ends.
std::string_view trim_white_space(std::string_view text);

}  // namespace vt
