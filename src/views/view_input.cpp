/*
 * Turns one invisible button laid over a view's rectangle into a ViewInput snapshot of this
 * frame's pointer. The button supplies press, drag and release state. Hover and the wheel are
 * instead tested against the rectangle itself, so they still work where other widgets cover the
 * view.
 */
#include "views/view_input.h"

#include <imgui.h>

#include "views/loupe_geometry.h"

namespace vt {

ViewInput view_area(const char* id, const RectF& area) {
  ImGui::SetCursorScreenPos({area.x0, area.y0});
  const bool released = ImGui::InvisibleButton(id, {area.width(), area.height()},
                                               ImGuiButtonFlags_MouseButtonLeft);
  ImGui::SetItemAllowOverlap();
  const ImGuiIO& io = ImGui::GetIO();
  ViewInput in;
  // The wheel is tested on the geometry: the buttons over the view take hover,
  // yet the wheel still zooms there.
  const ImVec2 m = io.MousePos;
  const bool pointer_valid = ImGui::IsMousePosValid(&m);
  in.hovered = pointer_valid && m.x >= area.x0 && m.x < area.x1 && m.y >= area.y0 &&
               m.y < area.y1 && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  in.drag_started = ImGui::IsItemActivated();
  in.dragging = ImGui::IsItemActive();
  in.drag_stopped = ImGui::IsItemDeactivated();
  const float threshold = io.MouseDragThreshold;
  // A release counts as a click only if the press never moved past the drag threshold; squared
  // distances are compared, so a threshold of 6 allows up to 36.
  in.clicked = released && io.MouseDragMaxDistanceSqr[0] <= threshold * threshold;
  in.double_clicked = ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(0);
  in.delta = {io.MouseDelta.x, io.MouseDelta.y};
  in.press_pos = {io.MouseClickedPos[0].x, io.MouseClickedPos[0].y};
  // Without a valid mouse position the area centre is used, so callers always get a point inside
  // the area.
  in.pointer = pointer_valid ? Vec2f{m.x, m.y} : area.centre();
  if (in.hovered) in.wheel_dy = io.MouseWheel * kWheelPointsPerNotch;
  return in;
}

}  // namespace vt
