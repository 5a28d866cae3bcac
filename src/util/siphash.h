#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

// SipHash-1-3 (one compression round, three finalisation rounds).
uint64_t siphash13(uint64_t k0, uint64_t k1, const uint8_t* data, size_t len);

}  // namespace vt
