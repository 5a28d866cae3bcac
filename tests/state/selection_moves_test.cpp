#include <gtest/gtest.h>

#include "state/selection_moves.h"
#include "support/app_fixture.h"

namespace vt {
namespace {

using test::photo;
using test::show_photos;

TEST(Wrap, MovesWrapAtBothEnds) {
  struct Case {
    size_t pos;
    int32_t d;
    size_t len;
    size_t want;
  };
  const Case cases[] = {
      {8, 6, 10, 4},   // (8 + 6) mod 10: the row step, not the column count
      {2, -6, 10, 6},  // the non-negative remainder
      {0, -1, 10, 9},
      {9, 1, 10, 0},
      {0, 1, 1, 0},
      {3, -25, 10, 8},  // more than one turn back
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_position(c.pos, c.d, c.len), c.want) << c.pos << " " << c.d;
}

TEST(MoveSelection, AbsentCurrentCountsAsFirst) {
  AppState app;
  show_photos(app, 10);
  app.current.reset();
  move_selection(app, 1);
  EXPECT_EQ(app.current, 1u);
  app.current.reset();
  move_selection(app, -1);
  EXPECT_EQ(app.current, 9u);
  AppState empty;
  move_selection(empty, 1);
  EXPECT_FALSE(empty.current.has_value());
}

TEST(MoveSelection, CompareSelectionScrollsThePanes) {
  AppState app;
  app.view_mode = ViewMode::Compare;
  app.compare_list = {photo(0), photo(1), photo(2), photo(3), photo(4)};
  app.compare_panes = 2;
  app.compare_first = 0;
  app.compare_selected = 1;
  move_selection(app, 1);  // beyond the last pane shown
  EXPECT_EQ(app.compare_selected, 2u);
  EXPECT_EQ(app.compare_first, 1u);
  app.compare_first = 0;
  app.compare_selected = 0;
  move_selection(app, -1);  // wraps to the end
  EXPECT_EQ(app.compare_selected, 4u);
  EXPECT_EQ(app.compare_first, 3u);
  move_selection(app, 1);  // wraps to the start, before the panes shown
  EXPECT_EQ(app.compare_selected, 0u);
  EXPECT_EQ(app.compare_first, 0u);
}

TEST(MoveSelection, BurstInTheStripMovesTheGridWhenDisplayed) {
  AppState app;
  show_photos(app, 6);
  // The burst's second photo is hidden (not in the displayed list).
  app.visible = {photo(0), photo(2), photo(3), photo(4), photo(5)};
  app.strip_burst = std::vector<std::string>{photo(0), photo(1), photo(2)};
  app.strip_index = 2;
  app.current = 3;
  move_selection(app, 1);  // wraps to the burst's first photo, displayed at 0
  EXPECT_EQ(app.strip_index, 0u);
  EXPECT_EQ(app.current, 0u);
  move_selection(app, 1);  // the hidden photo: the grid keeps its index
  EXPECT_EQ(app.strip_index, 1u);
  EXPECT_EQ(app.current, 0u);
}

}  // namespace
}  // namespace vt
