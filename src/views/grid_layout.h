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

// The marks right of a caption, from the cell's right edge: the label dot, and
// up to five stars running right to left, which make way for the dot.
inline constexpr float kCaptionDotInset = 12.0f;  // to the dot's centre
inline constexpr float kCaptionDotRadius = 4.0f;
inline constexpr float kCaptionStarRadius = 4.0f;
inline constexpr int kCaptionMaxStars = 5;

// Centre x of star k (0 = the rightmost) in a cell whose right edge is `right`.
float caption_star_x(float right, int k, bool has_label);

// Width left for the caption text of a cell: room is kept for five stars and
// for the label dot, so the name ends before every mark drawn beside it.
float caption_free_width(float thumb_size, bool has_stars, bool has_label);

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
