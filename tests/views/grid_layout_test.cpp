#include <gtest/gtest.h>

#include <algorithm>

#include "state/app_state.h"
#include "views/grid.h"
#include "views/grid_layout.h"
#include "views/texture_draw.h"

namespace vt {
namespace {

// A thumbnail fitted in a 200-point cell with corners of radius 5.
TEST(CellImage, RoundsOnlyWhereItReachesIntoACorner) {
  const RectF cell{10, 20, 210, 220};
  struct Case {
    RectF image;
    float rounding;
  };
  const Case cases[] = {
      {{10, 20, 210, 220}, 5.0f},      // square: fills the cell, the cell's own radius
      {{10, 22, 210, 218}, 3.0f},      // inset 2 above and below: a radius-3 arc lies in the corner's
      {{10, 53.3f, 210, 186.7f}, 0.0f},  // 3:2, inset 33.3: its corners are on the straight sides
      {{15, 20, 205, 220}, 0.0f},      // inset exactly the radius
      {{5, 15, 215, 225}, 5.0f},       // overflowing (clipped elsewhere): never more than the cell's
  };
  for (const Case& c : cases)
    EXPECT_NEAR(image_rounding_in_cell(c.image, cell, 5.0f), c.rounding, 1e-4) << c.image.y0;
}

TEST(GridGeometry, ColumnsRowsAndContentHeight) {
  struct Case {
    float width;
    size_t count;
    size_t columns, rows;
  };
  // T = 200: a column takes 208 points.
  const Case cases[] = {
      {1000.0f, 10, 4, 3},  // floor(1000 / 208) = 4
      {832.0f, 8, 4, 2},    // exactly four columns
      {831.9f, 8, 3, 3},
      {100.0f, 3, 1, 3},    // narrower than one cell: still one column
      {-50.0f, 2, 1, 2},    // negative width
      {1000.0f, 0, 4, 0},
  };
  for (const Case& c : cases) {
    const GridGeometry g = grid_geometry(c.width, 200.0f, c.count);
    EXPECT_EQ(g.columns, c.columns) << c.width;
    EXPECT_EQ(g.rows, c.rows) << c.width;
    EXPECT_FLOAT_EQ(g.pitch, 232.0f);
  }
  EXPECT_FLOAT_EQ(grid_geometry(1000.0f, 200.0f, 10).content_height, 3 * 232.0f - 4.0f);
  EXPECT_FLOAT_EQ(grid_geometry(1000.0f, 200.0f, 0).content_height, 0.0f);
}

TEST(GridRowWindow, RowsForScrollPositions) {
  struct Case {
    float top, bottom;
    size_t rows;
    size_t first, end;
  };
  const Case cases[] = {
      {0.0f, 600.0f, 100, 0, 4},      // ceil(600/232) + 1
      {1000.0f, 1600.0f, 100, 4, 8},  // floor(4.31), ceil(6.90) + 1
      {1900.0f, 2500.0f, 10, 6, 10},  // end 12 clipped to 10, span 4 kept
      {0.0f, 900.0f, 2, 0, 2},        // span larger than the grid
      {0.0f, 600.0f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const RowWindow w = grid_row_window(c.top, c.bottom, 232.0f, c.rows);
    EXPECT_EQ(w.first, c.first) << c.top;
    EXPECT_EQ(w.end, c.end) << c.top;
  }
}

TEST(GridRowWindow, IndexWindowStopsAtTheLastPhoto) {
  const IndexWindow w = grid_index_window({4, 8}, 6, 45);
  EXPECT_EQ(w.start, 24u);
  EXPECT_EQ(w.end, 45u);
  const IndexWindow full = grid_index_window({0, 4}, 6, 100);
  EXPECT_EQ(full.start, 0u);
  EXPECT_EQ(full.end, 24u);
}

// Ten points per character, whatever its byte length.
float ten_per_char(std::string_view s) {
  float w = 0.0f;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) w += 10.0f;
  return w;
}

TEST(Caption, TruncatesWithEllipsis) {
  struct Case {
    const char* text;
    float width;
    const char* shown;
  };
  const Case cases[] = {
      {"ABCDEFGHIJ", 60.0f, "ABCDE\u2026"},  // drops characters until prefix + "…" fits
      {"ABCDEF", 60.0f, "ABCDEF"},           // fits exactly: unchanged
      {"ABC", 5.0f, "ABC"},                  // shorter than 4 bytes: never shortened
      {"ABCD", 5.0f, "ABC\u2026"},           // prefix below 4 bytes ends the loop, too wide or not
      {"\u00e9\u00e9\u00e9\u00e9\u00e9", 30.0f, "\u00e9\u00e9\u2026"},  // whole characters dropped
  };
  for (const Case& c : cases) EXPECT_EQ(fit_caption(c.text, c.width, ten_per_char), c.shown) << c.text;
}

// Names of one shoot differ only at their end: a shortened caption keeps the
// number and the extension whole and gives way in its middle, at every cell
// width (free width T - 32 without stars, T - 72 with them).
TEST(Caption, ShortenedInTheMiddleKeepingTheEndThatDiffers) {
  struct Case {
    float thumb;
    bool stars;
    const char* shown[4];
  };
  const Case cases[] = {
      // 16 characters: 7 before the "…", the key "000N" and ".CR2" after it.
      {200.0f, false, {"2024061\u20260001.CR2", "2024061\u20260002.CR2", "2024061\u20260003.CR2", "2024061\u20260004.CR2"}},
      // 12 characters with stars.
      {200.0f, true, {"202\u20260001.CR2", "202\u20260002.CR2", "202\u20260003.CR2", "202\u20260004.CR2"}},
      // 11 characters.
      {150.0f, false, {"20\u20260001.CR2", "20\u20260002.CR2", "20\u20260003.CR2", "20\u20260004.CR2"}},
      // 7 characters: not even "…0001.CR2" fits, the name's last 6 stay.
      {110.0f, false, {"\u202601.CR2", "\u202602.CR2", "\u202603.CR2", "\u202604.CR2"}},
  };
  for (const Case& c : cases)
    for (int k = 0; k < 4; ++k) {
      const std::string name = "20240615_Mariage_Dupont_Martin_000" + std::to_string(k + 1) + ".CR2";
      EXPECT_EQ(fit_grid_caption(name, caption_free_width(c.thumb, c.stars, false), ten_per_char), c.shown[k])
          << name << " in a cell of " << c.thumb;
    }
}

TEST(Caption, GridCaptionKeepsWhatFitsAndTheWholeFinalNumber) {
  struct Case {
    const char* text;
    float width;
    const char* shown;
  };
  const Case cases[] = {
      {"IMG_0001.CR2", 168.0f, "IMG_0001.CR2"},                    // fits: unchanged
      {"ABC", 5.0f, "ABC"},                                        // under 4 bytes: never shortened
      {"IMG_20240615_143052.jpg", 118.0f, "\u2026143052.jpg"},     // the whole run of digits
      {"20240615_Mariage_Dupont_0012", 168.0f, "2024061\u2026ont_0012"},  // a template caption, no extension
      {"\u00e9t\u00e9_\u00e0_Lyon_\u00e9glise_0007.jpg", 118.0f,
       "\u00e9t\u20260007.jpg"},  // whole characters either side
  };
  for (const Case& c : cases) EXPECT_EQ(fit_grid_caption(c.text, c.width, ten_per_char), c.shown) << c.text;
}

TEST(Caption, TemplateOfTheCells) {
  AppState app;
  const std::string path = "/shoot/IMG_0003.CR2";
  struct Case {
    const char* tpl;
    const char* caption;
  };
  const Case cases[] = {
      {"{filename}", "IMG_0003.CR2"},       // the bare default keeps the extension
      {"  {filename} ", "IMG_0003.CR2"},    // also with spaces around it
      {"{filename}-{seq}", "IMG_0003-4"},   // expanded: no extension, display position + 1
      {"{stars}\u2605 {date}", "2\u2605 {date}"},  // no EXIF date: the variable stays
  };
  app.metas[path].stars = 2;
  for (const Case& c : cases) {
    app.thumb_label_template = c.tpl;
    EXPECT_EQ(cell_caption(app, path, 3), c.caption) << c.tpl;
  }
  app.thumb_label_template = "{filename}";
  EXPECT_EQ(cell_caption(app, "/shoot/bad\xff.jpg", 0), "");  // a name that is not valid text
}

TEST(Caption, FreeWidthLeavesRoomForStars) {
  EXPECT_FLOAT_EQ(caption_free_width(200.0f, true, false), 128.0f);
  EXPECT_FLOAT_EQ(caption_free_width(200.0f, false, false), 168.0f);
  EXPECT_FLOAT_EQ(caption_free_width(200.0f, false, true), 168.0f);  // the dot alone fits beside
  // Five stars beside a label start 14 points further left: so does the room kept.
  EXPECT_FLOAT_EQ(caption_free_width(200.0f, true, true), 114.0f);
}

// The caption, drawn from 8 points into the cell, ends clear of every mark
// beside it (the leftmost star, the label dot) whatever the cell's size, the
// number of stars and the label.
TEST(Caption, EndsBeforeItsMarksAtEverySize) {
  constexpr float kTextLeft = 8.0f;
  for (float t : {110.0f, 150.0f, 200.0f, 256.0f, 400.0f})
    for (int stars = 0; stars <= kCaptionMaxStars; ++stars)
      for (bool label : {false, true}) {
        float first_mark = t;  // the cell's right edge
        if (label) first_mark = t - kCaptionDotInset - kCaptionDotRadius;
        if (stars > 0) first_mark = std::min(first_mark, caption_star_x(t, stars - 1, label) - kCaptionStarRadius);
        EXPECT_LE(kTextLeft + caption_free_width(t, stars > 0, label), first_mark - 4.0f)
            << "cell " << t << ", " << stars << " stars, label " << label;
      }
}

}  // namespace
}  // namespace vt
