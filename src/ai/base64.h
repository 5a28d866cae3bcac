#pragma once
// Base64 of RFC 4648: the standard alphabet, "=" padding, no line breaks.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vt {

std::string base64_encode(const uint8_t* data, size_t size);

}  // namespace vt
