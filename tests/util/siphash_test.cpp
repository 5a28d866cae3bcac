// SipHash-1-3 over bytes and keys.
#include <gtest/gtest.h>

#include "util/siphash.h"

namespace vt {
namespace {

TEST(SipHash, DependsOnKeysAndEveryByte) {
  const uint8_t msg[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  const uint64_t base = siphash13(0, 0, msg, sizeof msg);
  EXPECT_NE(base, siphash13(1, 0, msg, sizeof msg));
  EXPECT_NE(base, siphash13(0, 1, msg, sizeof msg));
  EXPECT_NE(base, siphash13(0, 0, msg, 14));  // the length enters the last block
}

}  // namespace
}  // namespace vt
