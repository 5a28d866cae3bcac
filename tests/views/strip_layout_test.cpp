#include <gtest/gtest.h>

#include "util/counts.h"
#include "views/strip_layout.h"

namespace vt {
namespace {

TEST(StripLayout, Numbers) {
  EXPECT_EQ(strip_number(0), "01");
  EXPECT_EQ(strip_number(6), "07");
  EXPECT_EQ(strip_number(99), "100");
  EXPECT_EQ(strip_number(122), "123");
}

TEST(StripLayout, HeaderCount) {
  EXPECT_EQ(photo_count(0), "0 photos");
  EXPECT_EQ(photo_count(1), "1 photo");
  EXPECT_EQ(photo_count(2), "2 photos");
  EXPECT_EQ(photo_count(1001), "1001 photos");
}

TEST(StripLayout, CellsAndWidth) {
  // 14 margin, 112-point cells 6 apart, 14 margin.
  EXPECT_FLOAT_EQ(strip_cell_left(0), 14);
  EXPECT_FLOAT_EQ(strip_cell_left(3), 14 + 3 * 118);
  EXPECT_FLOAT_EQ(strip_content_width(3), 14 + 3 * 112 + 2 * 6 + 14);
}

TEST(StripLayout, OnlyCellsInViewAreSubmitted) {
  struct Case {
    const char* name;
    size_t count;
    float scroll, width;
    size_t first, end;
  };
  const Case cases[] = {
      {"empty list", 0, 0, 1000, 0, 0},
      {"short list fits", 3, 0, 1000, 0, 3},
      // 1000 wide from 0: cells start at 14 + 118 i < 1000 → i ≤ 8
      {"start of a long list", 10000, 0, 1000, 0, 9},
      // scroll 590000: span 589986 .. 590986 in cell space → cells 4999 .. 5008
      {"middle of 10,000 costs the same", 10000, 590000, 1000, 4999, 5009},
      {"end of the list is clamped", 10000, 1180000, 1000, 9999, 10000},
      {"no width, no cells", 100, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const StripCells r = strip_cells_in_view(c.count, c.scroll, c.width);
    EXPECT_EQ(r.first, c.first) << c.name;
    EXPECT_EQ(r.end, c.end) << c.name;
  }
}

TEST(StripLayout, CentringScroll) {
  // Cell 10 spans 1194 .. 1306, centre 1250; a 1000-wide strip scrolls to 750.
  EXPECT_FLOAT_EQ(strip_centred_scroll(10, 100, 1000), 750);
  EXPECT_FLOAT_EQ(strip_centred_scroll(0, 100, 1000), 0);  // cannot scroll before the start
  // Last of 100: content 14 + 100·112 + 99·6 + 14 = 11822 wide, at most 10822.
  EXPECT_FLOAT_EQ(strip_centred_scroll(99, 100, 1000), 10822);
  EXPECT_FLOAT_EQ(strip_centred_scroll(2, 3, 1000), 0);  // everything fits
}

}  // namespace
}  // namespace vt
