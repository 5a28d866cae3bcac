/*
 * Computes keyed SipHash-1-3 over a byte buffer, reading it as little-endian 64-bit words.
 */
#include "util/siphash.h"

namespace vt {

namespace {

// Called only with b from 13 to 32, so neither shift is by 0 or 64.
inline uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
  void compress(uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

inline uint64_t load_le(const uint8_t* p, size_t n) {
  uint64_t m = 0;
  for (size_t i = 0; i < n; ++i) m |= uint64_t(p[i]) << (8 * i);
  return m;
}

}  // namespace

uint64_t siphash13(uint64_t k0, uint64_t k1, const uint8_t* data, size_t len) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  const size_t whole = len - len % 8;
  for (size_t i = 0; i < whole; i += 8) s.compress(load_le(data + i, 8));
  // With len 11, bytes 8..10 fill bits 0-23 and the value 11 fills bits 56-63; a length that is a
  // multiple of 8 reads no byte here.
  s.compress(load_le(data + whole, len % 8) | (uint64_t(len & 0xff) << 56));
  s.v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace vt
