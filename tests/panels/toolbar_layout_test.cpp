// The filter toolbar across narrow windows: the search field gives way first,
// then the chips take further rows and the panel grows by them.
#include <gtest/gtest.h>

#include "panels/toolbar_layout.h"

namespace vt {
namespace {

// The row before the chips: search field, 6, 8, the 1-point separator, 6, 8.
constexpr float kLead = 6 + 8 + 1 + 6 + 8;

TEST(ToolbarLayout, SearchFieldShortensBeforeAnythingWraps) {
  const ToolbarWidths controls_only{std::nullopt, {}, 205};  // one row needs 150 + 29 + 205 = 384
  struct Case {
    float width;
    float search;
    int rows;
    float controls_x;
  };
  const Case cases[] = {
      {792, 150, 1, 792 - 205},  // 1400-point window
      {384, 150, 1, 384 - 205},
      {370, 136, 1, 370 - 205},  // 14 short: the field gives them
      {354, 120, 1, 354 - 205},  // at its shortest
      {353, 120, 2, 353 - 205},  // one point more than that: the controls take the second row
      {292, 120, 2, 292 - 205},  // 900-point window
  };
  for (const Case& c : cases) {
    const ToolbarLayout l = toolbar_layout(c.width, controls_only);
    EXPECT_FLOAT_EQ(l.search_width, c.search) << c.width;
    EXPECT_EQ(l.rows, c.rows) << c.width;
    EXPECT_EQ(l.controls.row, c.rows - 1) << c.width;
    EXPECT_FLOAT_EQ(l.controls.x, c.controls_x) << c.width;
    EXPECT_FLOAT_EQ(l.separator.x, c.search + 6 + 8) << c.width;
  }
}

TEST(ToolbarLayout, ChipsFlowOntoFurtherRows) {
  // Search text and all four filter chips in a 292-point row.
  const ToolbarWidths w{30.0f, {50, 100, 115, 75}, 205};
  const ToolbarLayout l = toolbar_layout(292, w);
  EXPECT_FLOAT_EQ(l.search_width, 120);
  EXPECT_FLOAT_EQ(l.clear_chip.x, 126);
  EXPECT_FLOAT_EQ(l.separator.x, 126 + 30 + 6 + 8);
  const float first_chip = 126 + 30 + kLead;  // 185
  ASSERT_EQ(l.chips.size(), 4u);
  EXPECT_FLOAT_EQ(l.chips[0].x, first_chip);
  EXPECT_EQ(l.chips[0].row, 0);
  EXPECT_FLOAT_EQ(l.chips[1].x, 0);  // 241 + 100 passes 292
  EXPECT_EQ(l.chips[1].row, 1);
  EXPECT_FLOAT_EQ(l.chips[2].x, 106);
  EXPECT_EQ(l.chips[2].row, 1);
  EXPECT_FLOAT_EQ(l.chips[3].x, 0);  // 227 + 75 passes 292
  EXPECT_EQ(l.chips[3].row, 2);
  EXPECT_EQ(l.controls.row, 2);  // 81 + 205 fits after the last chip
  EXPECT_FLOAT_EQ(l.controls.x, 87);
  EXPECT_EQ(l.rows, 3);
}

TEST(ToolbarLayout, PanelHeightAndRowCentres) {
  EXPECT_FLOAT_EQ(toolbar_height_for(1), 40);
  EXPECT_FLOAT_EQ(toolbar_height_for(2), 68);
  EXPECT_FLOAT_EQ(toolbar_height_for(3), 96);
  EXPECT_FLOAT_EQ(toolbar_row_centre(0), 20);
  EXPECT_FLOAT_EQ(toolbar_row_centre(1), 48);
}

}  // namespace
}  // namespace vt
