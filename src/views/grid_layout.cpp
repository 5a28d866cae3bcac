#include "views/grid_layout.h"

#include <cmath>

#include "look/long_text.h"

namespace vt {

namespace {
constexpr float kRowSpacing = 4.0f;  // the style's vertical item spacing
// The rightmost star's centre from the cell's right edge, without and with a
// label dot beside it, and the distance between stars.
constexpr float kStarInset = 16.0f;
constexpr float kStarInsetWithLabel = 30.0f;
constexpr float kStarPitch = 8.0f;

// Float to unsigned with negative and non-finite values giving 0.
size_t to_count(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.8e19f) return SIZE_MAX;
  return static_cast<size_t>(v);
}

// Length of the last UTF-8 character of a non-empty text.
size_t last_char_length(std::string_view s) {
  size_t n = 1;
  while (n < s.size() && (static_cast<unsigned char>(s[s.size() - n]) & 0xC0) == 0x80) ++n;
  return n;
}
}  // namespace

GridGeometry grid_geometry(float available_width, float thumb_size, size_t count) {
  GridGeometry g;
  g.columns = to_count(std::floor(available_width / (thumb_size + kColumnGap)));
  if (g.columns < 1) g.columns = 1;
  g.rows = (count + g.columns - 1) / g.columns;
  g.pitch = thumb_size + kCaptionBand + 2.0f + kRowSpacing;
  g.content_height = g.rows == 0 ? 0.0f : static_cast<float>(g.rows) * g.pitch - kRowSpacing;
  return g;
}

RowWindow grid_row_window(float top, float bottom, float pitch, size_t rows) {
  RowWindow w;
  if (rows == 0 || !(pitch > 0.0f)) return w;
  w.first = to_count(std::floor(top / pitch));
  w.end = to_count(std::ceil(bottom / pitch)) + 1;
  if (w.end < w.first) w.end = w.first;
  if (w.end > rows) {
    const size_t span = w.end - w.first;
    w.end = rows;
    w.first = span > rows ? 0 : rows - span;
  }
  return w;
}

IndexWindow grid_index_window(RowWindow rows, size_t columns, size_t count) {
  IndexWindow w;
  w.start = rows.first * columns;
  w.end = rows.end * columns;
  if (w.end > count) w.end = count;
  if (w.start > w.end) w.start = w.end;
  return w;
}

float caption_star_x(float right, int k, bool has_label) {
  return right - (has_label ? kStarInsetWithLabel : kStarInset) - kStarPitch * static_cast<float>(k);
}

float caption_free_width(float thumb_size, bool has_stars, bool has_label) {
  if (!has_stars) return thumb_size - 12.0f - 20.0f;  // the dot alone sits within the 20
  // Five stars, moved left as a whole when the dot takes their place.
  return thumb_size - 12.0f - 60.0f - (has_label ? kStarInsetWithLabel - kStarInset : 0.0f);
}

std::string fit_caption(const std::string& text, float max_width,
                        const std::function<float(std::string_view)>& width) {
  if (text.size() < 4 || width(text) <= max_width) return text;
  std::string_view prefix = text;
  std::string shown;
  do {
    prefix.remove_suffix(last_char_length(prefix));
    shown.assign(prefix);
    shown += "\u2026";
  } while (width(shown) > max_width && prefix.size() >= 4);
  return shown;
}

std::string fit_grid_caption(const std::string& text, float max_width,
                             const std::function<float(std::string_view)>& width) {
  if (text.size() < 4) return text;
  return elided_name(text, max_width, width);
}

}  // namespace vt
