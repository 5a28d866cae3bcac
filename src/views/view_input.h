#pragma once
// The pointer interaction of a view area (loupe, compare), read once right
// after its invisible button so the view's steps can use it in any order.
#include "views/rect_f.h"

namespace vt {

struct ViewInput {
  bool hovered = false;         // pointer over the area, no other window in front
  bool drag_started = false;    // primary press on the area in this frame
  bool dragging = false;        // primary button held since a press on the area
  bool drag_stopped = false;    // released in this frame
  bool clicked = false;         // released without moving past the drag threshold
  bool double_clicked = false;  // primary double-click on the area
  Vec2f delta;                  // pointer movement of this frame
  Vec2f press_pos;              // pointer position of the press
  Vec2f pointer;                // current pointer position, or the area centre without one
  float wheel_dy = 0.0f;        // vertical scroll of this frame, in points
};

// Submits an invisible button over `area` under the fixed id and reads its
// interaction; later widgets drawn over the area keep their own hover and clicks.
ViewInput view_area(const char* id, const RectF& area);

}  // namespace vt
