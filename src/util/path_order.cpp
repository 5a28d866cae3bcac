#include "util/path_order.h"

#include <cstdint>
#include <cstring>

namespace vt {

namespace {

// Length of the byte prefix that a and b share, eight bytes at a time.
size_t common_prefix(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

int path_compare(std::string_view a, std::string_view b) {
  // Identical bytes are identical components: start where the texts part, backed
  // up to the start of a separator run so runs of different length still collapse.
  size_t i = common_prefix(a, b);
  while (i > 0 && a[i - 1] == '/') --i;
  size_t j = i;
  for (;;) {
    const bool a_end = i == a.size(), b_end = j == b.size();
    if (a_end || b_end) return a_end && b_end ? 0 : (a_end ? -1 : 1);
    const unsigned char ca = a[i], cb = b[j];
    if (ca == '/' && cb == '/') {
      while (i < a.size() && a[i] == '/') ++i;
      while (j < b.size() && b[j] == '/') ++j;
      continue;
    }
    // The side whose component ends here holds a prefix of the other's component.
    if (ca == '/') return -1;
    if (cb == '/') return 1;
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
}

}  // namespace vt
