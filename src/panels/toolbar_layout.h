#pragma once
// Where the filter toolbar's items go. Pure; widths come from the caller.
#include <optional>
#include <vector>

namespace vt {

inline constexpr float kSearchWidth = 150.0f;
inline constexpr float kSearchMinWidth = 120.0f;

struct ToolbarWidths {
  std::optional<float> clear_chip;  // the "✕" chip, while there is a search text
  std::vector<float> chips;         // the filter chips, in order
  float controls = 0.0f;            // the view controls, taken as one block
};

// Left edge from the content area's left, and row from 0.
struct ToolbarPlace {
  float x = 0.0f;
  int row = 0;
};

struct ToolbarLayout {
  float search_width = kSearchWidth;
  ToolbarPlace clear_chip, separator;
  std::vector<ToolbarPlace> chips;
  ToolbarPlace controls;  // its right edge is the area's right edge
  int rows = 1;
};

// Across a content area `width` wide: one row when everything fits, the search
// field shortened from 150 down to 120 first; otherwise (search field at 120)
// the chips flow on to further rows and the view controls stand against the
// right edge of the last row, or of a row of their own.
ToolbarLayout toolbar_layout(float width, const ToolbarWidths& w);

// The panel's height for `rows` rows of 24-point chips: 40, and 28 per further row.
float toolbar_height_for(int rows);
// Vertical centre of a row, from the panel's top.
float toolbar_row_centre(int row);

}  // namespace vt
