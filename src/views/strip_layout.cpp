/*
 * Converts between cell positions and scroll offsets for the strip's row, where cell i starts at
 * 14 + 118·i and cells are 112 wide with 6-point gaps.
 */
#include "views/strip_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vt {

float strip_content_width(size_t count) {
  if (count == 0) return 2.0f * kStripMargin;
  // The last cell has no trailing gap: 3 cells give 28 + 354 − 6 = 376.
  return 2.0f * kStripMargin + static_cast<float>(count) * kStripPitch - kStripGap;
}

float strip_cell_left(size_t pos) { return kStripMargin + static_cast<float>(pos) * kStripPitch; }

StripCells strip_cells_in_view(size_t count, float scroll, float width) {
  if (count == 0 || !(width > 0.0f) || !std::isfinite(scroll)) return {};
  const float from = std::max(0.0f, scroll - kStripMargin);
  const float to = scroll + width - kStripMargin;
  if (!(to > 0.0f)) return {};
  const auto first = std::min(count, static_cast<size_t>(std::floor(from / kStripPitch)));
  // E.g. scroll 0, width 300: to = 286, the last cell is floor(286/118) = 2, so end = 3.
  const auto end = std::min(count, static_cast<size_t>(std::floor(to / kStripPitch)) + 1);
  return {first, std::max(first, end)};
}

float strip_centred_scroll(size_t pos, size_t count, float width) {
  const float centre = strip_cell_left(pos) + kStripCellW / 2.0f;
  const float max_scroll = std::max(0.0f, strip_content_width(count) - width);
  return std::clamp(centre - width / 2.0f, 0.0f, max_scroll);
}

std::string strip_number(size_t pos) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02zu", pos + 1);
  return buf;
}

}  // namespace vt
