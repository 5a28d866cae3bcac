#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "imaging/pixel_buffer.h"

namespace vt {
namespace {

// Callers rely on a buffer that grows keeping its bytes and zeroing the rest,
// whether it stays on the heap or takes fresh pages (4 MiB and more).
TEST(PixelBuffer, GrowsKeepingItsBytesAndZeroingTheRest) {
  struct Case {
    size_t before, after;
  };
  for (const Case c : {Case{0, 100}, Case{100, 4096}, Case{0, size_t(18) << 20}, Case{1000, size_t(6) << 20},
                       Case{size_t(5) << 20, size_t(9) << 20}, Case{size_t(9) << 20, 300}}) {
    SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after);
    std::vector<uint8_t> bytes(c.before);
    std::iota(bytes.begin(), bytes.end(), uint8_t(1));
    const std::vector<uint8_t> old = bytes;
    size_pixels(bytes, c.after);
    ASSERT_EQ(bytes.size(), c.after);
    const size_t kept = std::min(c.before, c.after);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + ptrdiff_t(kept), old.begin()));
    EXPECT_TRUE(std::all_of(bytes.begin() + ptrdiff_t(kept), bytes.end(), [](uint8_t b) { return b == 0; }));
  }
  const std::vector<uint8_t> fresh = new_pixels(size_t(16) << 20);
  EXPECT_EQ(fresh.size(), size_t(16) << 20);
  EXPECT_TRUE(std::all_of(fresh.begin(), fresh.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace vt
