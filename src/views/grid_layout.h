#pragma once
// Pure geometry of the thumbnail grid: columns, the rows that intersect the
// viewport, the display indices they hold, and caption fitting. No toolkit.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vt {

// A cell is T wide and T + 26 high; rows are laid out T + 28 high plus the
// 4-point vertical item spacing.
inline constexpr float kCaptionBand = 26.0f;
inline constexpr float kColumnGap = 8.0f;

struct GridGeometry {
  size_t columns = 1;
  size_t rows = 0;
  float pitch = 0.0f;           // distance between two row tops
  float content_height = 0.0f;  // height of the scroll area's content
};

GridGeometry grid_geometry(float available_width, float thumb_size, size_t count);

// Rows [first, end) laid out for a viewport spanning [top, bottom) of the content.
struct RowWindow {
  size_t first = 0;
  size_t end = 0;
};
RowWindow grid_row_window(float top, float bottom, float pitch, size_t rows);

// Display indices [start, end) held by a row window.
struct IndexWindow {
  size_t start = 0;
  size_t end = 0;
};
IndexWindow grid_index_window(RowWindow rows, size_t columns, size_t count);

// Width left for the caption text of a cell: room is kept for the stars.
float caption_free_width(float thumb_size, bool has_stars);

// Shortens `text` with "…" until it fits `max_width` as measured by `width`;
// a text that fits, or is shorter than 4 bytes, comes back unchanged.
std::string fit_caption(const std::string& text, float max_width,
                        const std::function<float(std::string_view)>& width);

// A cell's caption within `max_width`: unchanged when it fits or is shorter
// than 4 bytes; else shortened in its middle (`elided_name`), so that the
// end that tells photos of one shoot apart, their number and extension,
// stays in view.
std::string fit_grid_caption(const std::string& text, float max_width,
                             const std::function<float(std::string_view)>& width);

}  // namespace vt
