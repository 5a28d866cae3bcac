#pragma once
// Layout of the bottom strip's row of cells. Pure; positions are in the scroll
// area's content coordinates.
#include <cstddef>
#include <string>

namespace vt {

inline constexpr float kStripCellW = 112.0f;
inline constexpr float kStripCellH = 72.0f;
inline constexpr float kStripGap = 6.0f;
inline constexpr float kStripMargin = 14.0f;
inline constexpr float kStripPitch = kStripCellW + kStripGap;

float strip_content_width(size_t count);
float strip_cell_left(size_t pos);

// Cells [first, end) that intersect the visible span [scroll, scroll + width).
struct StripCells {
  size_t first = 0;
  size_t end = 0;
};
StripCells strip_cells_in_view(size_t count, float scroll, float width);

// Scroll offset that centres the cell at `pos`, within the scrollable range.
float strip_centred_scroll(size_t pos, size_t count, float width);

// "{:02}" of pos + 1.
std::string strip_number(size_t pos);

}  // namespace vt
