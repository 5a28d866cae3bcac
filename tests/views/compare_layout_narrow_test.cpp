// The loupe, crop tool and compare view in narrow central views (the 320-point
// middle of a 900-point window): what is shortened, moved or left out, worked
// out with a fixed width per character.
#include <gtest/gtest.h>

#include "views/compare_layout.h"
#include "views/crop_geometry.h"
#include "views/loupe_geometry.h"
#include "views/loupe_info.h"
#include "views/loupe_overlays.h"

namespace vt {
namespace {

// 6 points per character, whatever its byte length ("…" and "★" included).
float six_per_char(std::string_view s) {
  float w = 0.0f;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) w += 6.0f;
  return w;
}

TEST(CompareCaptionFit, NameKeepsItsEnd) {
  ImageMeta marked;
  marked.stars = 4;
  marked.tagged = true;
  const std::string name = "Mariage_Dupont_0011.jpg";  // 23 characters
  // "1 / 5  " is 7 characters and "  4★  ✓" 7 more: 14 around the name.
  struct Case {
    float max_width;
    const char* caption;
  };
  const Case cases[] = {
      {37 * 6, "1 / 5  Mariage_Dupont_0011.jpg  4★  ✓"},  // fits as it is
      {36 * 6, "1 / 5  …riage_Dupont_0011.jpg  4★  ✓"},   // 22 for the name: "…" and 21
      {23 * 6, "1 / 5  …0011.jpg  4★  ✓"},                // 9: "…", the key and the extension
      {22 * 6, "1/5 …0011.jpg"},                          // the key would lose a digit
      {13 * 6, "1/5 …0011.jpg"},
      {12 * 6, "…0011"},
      {3 * 6, "…0011"},  // still wider: clipped when drawn
  };
  for (const Case& c : cases)
    EXPECT_EQ(fit_compare_caption(0, 5, name, marked, c.max_width, six_per_char), c.caption)
        << c.max_width;
}

TEST(CompareCaptionFit, TheKeyHoldsTheWholeFinalRunOfDigits) {
  const std::string name = "DSC_0001234.JPG";  // 15 characters, 7 final digits
  struct Case {
    float max_width;
    const char* caption;
  };
  const Case cases[] = {
      {22 * 6, "1 / 4  DSC_0001234.JPG"},
      {21 * 6, "1 / 4  …C_0001234.JPG"},
      {17 * 6, "1/4 …0001234.JPG"},  // 10 after the position: 11 needed
      {15 * 6, "…0001234"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fit_compare_caption(0, 4, name, ImageMeta{}, c.max_width, six_per_char), c.caption)
        << c.max_width;
}

TEST(CompareCaptionFit, ShortEmptyAndMultiByteNames) {
  // A stem of four characters or fewer is its own key: it is never cut.
  EXPECT_EQ(fit_compare_caption(1, 2, "A1.jpg", ImageMeta{}, 12 * 6, six_per_char), "2/2 A1.jpg");
  EXPECT_EQ(fit_compare_caption(1, 2, "A1.jpg", ImageMeta{}, 9 * 6, six_per_char), "A1");
  // The last 4 characters of "IMG_1": its digit run is shorter.
  EXPECT_EQ(fit_compare_caption(1, 2, "IMG_1.jpg", ImageMeta{}, 10.0f, six_per_char), "…MG_1");
  ImageMeta rejected;
  rejected.reject = true;
  EXPECT_EQ(fit_compare_caption(1, 2, "", rejected, 3 * 6, six_per_char), "2/2");
  // Characters, not bytes: "é" and "è" stay whole.
  EXPECT_EQ(fit_compare_caption(0, 2, "ééééxxxxxèèèè", ImageMeta{}, 16 * 6, six_per_char),
            "1 / 2  …xxxxèèèè");
}

TEST(CompareCaptionFit, PlacedInItsPane) {
  const RectF pane{260, 84, 334, 400};  // 74 wide
  EXPECT_FLOAT_EQ(compare_caption_x(pane, 66.0f), 297.0f - 33.0f);  // fits within 74 − 8: centred
  EXPECT_FLOAT_EQ(compare_caption_x(pane, 67.0f), 264.0f);  // wider: from 4 in, the first glyph shown
  EXPECT_FLOAT_EQ(compare_caption_x(pane, 400.0f), 264.0f);
}

TEST(LoupeInfoBox, KeepsClearOfTheToggles) {
  const RectF narrow{260, 112, 580, 448}, wide{260, 84, 1080, 748};
  EXPECT_FLOAT_EQ(info_box_max_width(narrow), 580 - 114 - 8 - 276);  // 182
  EXPECT_FLOAT_EQ(info_box_max_width(wide), 1080 - 114 - 8 - 276);
  EXPECT_FLOAT_EQ(info_box_max_width({0, 0, 100, 100}), 0.0f);

  auto width = [](std::string_view t, int) { return six_per_char(t); };
  // 182 wide: 158 inside the margins, 26 characters.
  const InfoLines fitted = fit_info_lines(
      {"Mariage_Dupont_Martin_2024-11-16_0011.jpg", "Canon EOS R5", ""}, 182.0f, width);
  EXPECT_EQ(fitted.lines[0], "Mariage_Dupont_Martin_202…");
  EXPECT_EQ(fitted.lines[1], "Canon EOS R5");
  EXPECT_EQ(fitted.lines[2], "");
  EXPECT_FLOAT_EQ(fitted.box_width, 26 * 6 + 24);
  const InfoLines roomy = fit_info_lines({"a.jpg", "", "ISO 200"}, 600.0f, width);
  EXPECT_EQ(roomy.lines[0], "a.jpg");
  EXPECT_FLOAT_EQ(roomy.box_width, 7 * 6 + 24);  // the widest line
}

TEST(CropTool, ActionsGoUnderTheRatiosInANarrowView) {
  struct Case {
    float width;
    Vec2f first_action;
  };
  const Case cases[] = {
      {820, {260 + 334, 94}},      // one row: 10 after the sixth ratio button
      {532, {260 + 334, 94}},      // exactly 334 + 3 · 66
      {531, {260 + 12, 94 + 28}},  // second row, under "Libre"
      {320, {260 + 12, 94 + 28}},
  };
  for (const Case& c : cases) {
    const CropButtonPlaces p = crop_button_places({260, 84, 260 + c.width, 700});
    EXPECT_FLOAT_EQ(p.ratios[0].x, 272) << c.width;
    EXPECT_FLOAT_EQ(p.ratios[5].x, 272 + 5 * 52) << c.width;
    EXPECT_FLOAT_EQ(p.ratios[5].y, 94) << c.width;
    EXPECT_FLOAT_EQ(p.actions[0].x, c.first_action.x) << c.width;
    EXPECT_FLOAT_EQ(p.actions[0].y, c.first_action.y) << c.width;
    EXPECT_FLOAT_EQ(p.actions[2].x - p.actions[0].x, 132) << c.width;
    EXPECT_FLOAT_EQ(p.actions[2].y, c.first_action.y) << c.width;
  }
}

TEST(CropTool, HintLeftOfOrAboveTheZoomBox) {
  const Vec2f hint{308, 13};
  struct Case {
    float width;
    Vec2f at;
  };
  // The zoom box's left edge is 176 in from the view's right, its top 50 up.
  const Case cases[] = {
      {820, {260 + 410 - 154, 700 - 12 - 13}},      // centred, clear of the box
      {600, {260 + 600 - 176 - 8 - 308, 700 - 25}},  // slid left of it
      {320, {260 + 160 - 154, 700 - 50 - 6 - 13}},   // no room on its line: above it
  };
  for (const Case& c : cases) {
    const RectF view{260, 84, 260 + c.width, 700};
    const Vec2f at = crop_hint_pos(view, hint, zoom_box_rect(view));
    EXPECT_FLOAT_EQ(at.x, c.at.x) << c.width;
    EXPECT_FLOAT_EQ(at.y, c.at.y) << c.width;
  }
}

}  // namespace
}  // namespace vt
