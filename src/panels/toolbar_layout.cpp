#include "panels/toolbar_layout.h"

#include <algorithm>
#include <limits>

namespace vt {

namespace {

constexpr float kItemSpacing = 6.0f;   // the style's, after every item
constexpr float kSeparatorSpace = 8.0f;  // on each side of the separator
constexpr float kRowPitch = 28.0f;     // 24-point chips and the 4-point vertical spacing

// Items left to right from x = 0; one that would pass `width` starts a new row.
// `length` receives where the controls would end on an endless row.
ToolbarLayout flow(float width, float search_width, const ToolbarWidths& w, float* length = nullptr) {
  ToolbarLayout l;
  l.search_width = search_width;
  float x = 0.0f;
  int row = 0;
  auto put = [&](float item) {
    if (x > 0.0f && x + item > width) {
      ++row;
      x = 0.0f;
    }
    const ToolbarPlace at{x, row};
    x += item + kItemSpacing;
    return at;
  };
  put(search_width);
  if (w.clear_chip) l.clear_chip = put(*w.clear_chip);
  x += kSeparatorSpace;
  l.separator = put(1.0f);
  x += kSeparatorSpace;
  for (float chip : w.chips) l.chips.push_back(put(chip));
  if (length) *length = x + w.controls;
  if (x > 0.0f && x + w.controls > width) ++row;
  l.controls = {width - w.controls, row};
  l.rows = row + 1;
  return l;
}

}  // namespace

ToolbarLayout toolbar_layout(float width, const ToolbarWidths& w) {
  float length = 0.0f;
  flow(std::numeric_limits<float>::infinity(), kSearchWidth, w, &length);
  const float search = std::clamp(kSearchWidth - (length - width), kSearchMinWidth, kSearchWidth);
  ToolbarLayout l = flow(width, search, w);
  if (l.rows > 1 && search > kSearchMinWidth) l = flow(width, kSearchMinWidth, w);
  return l;
}

float toolbar_height_for(int rows) {
  return 40.0f + kRowPitch * static_cast<float>(std::max(rows, 1) - 1);
}

float toolbar_row_centre(int row) { return 20.0f + kRowPitch * static_cast<float>(row); }

}  // namespace vt
