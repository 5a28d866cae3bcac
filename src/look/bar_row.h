#pragma once
// One row of the bars: items centred on one line, placed left to right or
// right to left, with the style's 6-point item spacing between two items.
#include <imgui.h>

#include <string_view>

namespace vt {

// The toolkit's item spacing, which the rows keep between two items.
inline constexpr float kBarItemSpacing = 6.0f;

class BarRow {
 public:
  // A row over the current window's remaining content area, from its left
  // edge, or from its right edge leftwards.
  static BarRow left_to_right();
  static BarRow right_to_left();
  BarRow(float x, float centre_y, bool rtl) : x_(x), cy_(centre_y), rtl_(rtl) {}

  // Reserves the next place of `size` and puts the layout cursor on it, so the
  // next toolkit item lands there; returns the place's top-left corner.
  ImVec2 place(ImVec2 size);
  // An item that reacts to nothing (its painting is the caller's).
  ImVec2 dummy(ImVec2 size);
  // A text that reacts to nothing, drawn at the next place.
  void text(std::string_view text, float size, ImU32 colour, bool mono = false);
  // A 1-point vertical separator in the stroke colour.
  void separator(float height);
  // Whether an item `width` wide placed next stays within `limit`: the right
  // limit of a left-to-right row, the left limit of a right-to-left one.
  bool fits(float width, float limit) const { return rtl_ ? x_ - width >= limit : x_ + width <= limit; }
  // Explicit space, on top of the item spacing.
  void space(float amount) { x_ += rtl_ ? -amount : amount; }

  float x() const { return x_; }
  float centre_y() const { return cy_; }

 private:
  float x_;
  float cy_;
  bool rtl_;
};

// A 1-point line in the stroke colour from y to y + 1, across the panel's
// content area and 20 points beyond it on both sides (over the margins).
void panel_edge_line(float y);

}  // namespace vt
