/*
 * Checks the compare view's layout helpers. compare_start chooses the compared list, pane count,
 * selected photo and first pane, from the clicked photo's burst or otherwise from the visible
 * list. compare_pane_rects splits an area into panes, and compare_pane_at maps a point back to
 * one. compare_image_rect places a zoomed, panned image in a pane, and compare_caption joins a
 * photo's position, name and marks.
 */
#include <gtest/gtest.h>

#include "views/compare_layout.h"
#include "support/shown_photos.h"

namespace vt {
namespace {

using test::photos;

TEST(CompareStart, SelectionAndFirstPane) {
  const auto burst6 = photos(6, "b"), burst3 = photos(3, "t"), burst8 = photos(8, "e");
  const auto single = photos(1, "s");
  const std::vector<std::string> twins = {"/f/IMG_0005.CR2", "/f/IMG_0005.JPG", "/f/IMG_0006.CR2",
                                          "/f/IMG_0006.JPG", "/f/IMG_0007.CR2", "/f/IMG_0007.JPG"};
  std::vector<std::vector<std::string>> bursts = {burst6, burst3, single, burst8, twins};
  // index maps every photo path to its group's position in bursts; compare_start gets it alongside
  // the groups themselves.
  std::unordered_map<std::string, size_t> index;
  for (size_t g = 0; g < bursts.size(); ++g)
    for (const auto& p : bursts[g]) index[p] = g;
  const auto visible = photos(5, "v");

  struct Case {
    const char* name;
    std::string photo;
    std::optional<size_t> current;
    size_t size, panes, selected, first;
  };
  // In the first case the burst of 6 gets 4 panes and first = 2. The panes then show indices 2 to
  // 5 (photos 3 to 6) with the selected index 4 among them. The cases give min(burst size, 4)
  // panes for a burst and 2 otherwise. The six RAW+JPEG files collapse to three entries, one per
  // shot.
  const Case cases[] = {
      {"fifth of a burst of 6: photos 3 to 6", burst6[4], 0, 6, 4, 4, 2},
      {"first of a burst of 3", burst3[0], 0, 3, 3, 0, 0},
      {"burst of 8: four panes", burst8[1], 0, 8, 4, 1, 1},
      {"three RAW+JPEG shots: one pane per shot", twins[2], 0, 3, 3, 1, 0},
      {"no burst: neighbours in the list", visible[2], 2, 5, 2, 2, 2},
      {"no burst, last photo: previous one on the left", visible[4], 4, 5, 2, 4, 3},
      {"single-photo group counts as no burst", single[0], 1, 5, 2, 1, 1},
      {"no current index selects the first", visible[0], std::nullopt, 5, 2, 0, 0},
  };
  for (const auto& c : cases) {
    const auto s = compare_start(c.photo, bursts, index, visible, c.current);
    ASSERT_TRUE(s) << c.name;
    EXPECT_EQ(s->list.size(), c.size) << c.name;
    EXPECT_EQ(s->panes, c.panes) << c.name;
    EXPECT_EQ(s->selected, c.selected) << c.name;
    EXPECT_EQ(s->first, c.first) << c.name;
  }
  // With fewer than two photos to compare, compare_start returns nothing.
  EXPECT_FALSE(compare_start("/f/x.jpg", {}, {}, {"/f/x.jpg"}, 0)) << "one photo";
  EXPECT_FALSE(compare_start("/f/x.jpg", {}, {}, {}, std::nullopt)) << "no photo";
}

TEST(ComparePanes, LayoutAndHits) {
  // With an 8-point gap, (1000 − 8) / 2 = 496, so the second pane starts at 504. Height 600 − 30 =
  // 570 ends the panes at 670, leaving the caption strip below.
  const RectF area{0, 100, 1000, 700};  // panes 496 wide, 570 high
  const auto panes = compare_pane_rects(area, 2);
  ASSERT_EQ(panes.size(), 2u);
  EXPECT_FLOAT_EQ(panes[0].x1, 496);
  EXPECT_FLOAT_EQ(panes[1].x0, 504);
  EXPECT_FLOAT_EQ(panes[1].y1, 670);
  struct Case {
    const char* name;
    Vec2f p;
    std::optional<size_t> want;
  };
  const Case cases[] = {
      {"left pane", {10, 300}, 0},
      {"right pane", {990, 120}, 1},
      {"gap", {500, 300}, std::nullopt},
      {"caption strip", {100, 680}, std::nullopt},
      {"bottom edge of the panes", {100, 670}, 0},
  };
  // Pane edges count as inside, so y = 670 still hits pane 0. The gap from 496 to 504 and the
  // strip below 670 hit no pane.
  for (const auto& c : cases) EXPECT_EQ(compare_pane_at(panes, c.p), c.want) << c.name;
  // Panes without room are skipped rather than drawn mirrored.
  EXPECT_TRUE(compare_pane_rects({0, 0, 20, 600}, 4).empty());
  // 25 points of height is less than the 30 the caption strip took above, so no pane has room.
  EXPECT_TRUE(compare_pane_rects({0, 0, 1000, 25}, 2).empty());
}

TEST(ComparePanes, PanOnlyOnLargerAxes) {
  const RectF pane{0, 0, 500, 500};
  // 600 × 400 fits as 500 × 333.3; at zoom 1.2 it is 600 × 400: wider, not taller.
  const auto r = compare_image_rect(pane, 600, 400, {}, {1.2f, {30, 40}});
  ASSERT_TRUE(r);
  // The pan of (30, 40) moves the centre only along x, from 250 to 280, because only the width
  // (600) exceeds the pane's 500. At 400 high the image is smaller than the pane vertically, so y
  // stays centred at 250.
  EXPECT_NEAR(r->centre().x, 280, 1e-3);
  EXPECT_NEAR(r->centre().y, 250, 1e-3);
  EXPECT_NEAR(r->width(), 600, 1e-3);
  // A crop with left equal to right has no width, so there is no image rect.
  EXPECT_FALSE(compare_image_rect(pane, 600, 400, {0.3f, 0, 0.3f, 1}, {}));
}

TEST(CompareCaption, Parts) {
  ImageMeta all;
  all.stars = 4;
  all.tagged = true;
  all.reject = true;
  // The position is 1-based and parts are joined by two spaces, in the order stars, tag mark,
  // reject mark.
  EXPECT_EQ(compare_caption(2, 5, "IMG_0003.jpg", all), "3 / 5  IMG_0003.jpg  4★  ✓  ✗");
  EXPECT_EQ(compare_caption(0, 2, "a.jpg", ImageMeta{}), "1 / 2  a.jpg");
  ImageMeta rejected;
  rejected.reject = true;
  // An empty name keeps both separators around it, giving four spaces before the reject mark.
  EXPECT_EQ(compare_caption(1, 2, "", rejected), "2 / 2    ✗");
}

}  // namespace
}  // namespace vt
