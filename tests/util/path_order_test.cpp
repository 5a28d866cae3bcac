// Path order: components compared by their bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/path_order.h"

namespace vt {
namespace {

TEST(PathOrder, ComparesComponentsByBytes) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"/f/B.JPG", "/f/IMG_10.jpg", -1}, {"/f/IMG_10.jpg", "/f/IMG_2.jpg", -1},
      {"/f/IMG_2.jpg", "/f/a.jpg", -1},  {"/f/Z.jpg", "/f/a.jpg", -1},
      {"/f/a", "/f/a.jpg", -1},          // a prefix comes first
      {"/f/a/b.jpg", "/f/a-c.jpg", -1},  // component "a" is a prefix of "a-c"
      {"/f/a.jpg", "/f//a.jpg", 0},      {"/f/\xC3\xA9.jpg", "/f/z.jpg", 1},
      {"/f/a.jpg", "/f/a.jpg", 0},
  };
  for (const auto& c : cases) {
    const int got = path_compare(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    const int back = path_compare(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace vt
