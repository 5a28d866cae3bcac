/*
 * Lays items along one horizontal line. Each place call moves a running x by the item's width plus
 * the spacing and puts the toolkit cursor at the item's top-left, vertically centred on the row's
 * y. panel_edge_line widens the clip to the whole window so its line reaches over the margins.
 */
#include "look/bar_row.h"

#include "look/style.h"
#include "look/widgets.h"

namespace vt {

BarRow BarRow::left_to_right() {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The centre line lies half the remaining content height below the cursor.
  return BarRow(at.x, at.y + ImGui::GetContentRegionAvail().y * 0.5f, false);
}

BarRow BarRow::right_to_left() {
  const ImVec2 at = ImGui::GetCursorScreenPos(), avail = ImGui::GetContentRegionAvail();
  return BarRow(at.x + avail.x, at.y + avail.y * 0.5f, true);
}

ImVec2 BarRow::place(ImVec2 size) {
  float left = x_;
  if (rtl_) {
    // Here the item ends at x_, e.g. x_ 200 and width 50 place it at 150 and leave x_ at 144.
    left = x_ - size.x;
    x_ = left - kBarItemSpacing;
  } else {
    x_ += size.x + kBarItemSpacing;
  }
  const ImVec2 at(left, cy_ - size.y * 0.5f);
  ImGui::SetCursorScreenPos(at);
  return at;
}

ImVec2 BarRow::dummy(ImVec2 size) {
  const ImVec2 at = place(size);
  ImGui::Dummy(size);
  return at;
}

void BarRow::text(std::string_view s, float size, ImU32 colour, bool mono) {
  const ImVec2 at = dummy(text_size(s, size, mono));
  draw_text(ImGui::GetWindowDrawList(), at, colour, s, size, mono);
}

void BarRow::separator(float height) {
  const ImVec2 at = dummy(ImVec2(1.0f, height));
  ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + 1.0f, at.y + height), col::stroke);
}

void panel_edge_line(float y) {
  const float x = ImGui::GetCursorScreenPos().x;
  const float w = ImGui::GetContentRegionAvail().x;
  const ImVec2 wp = ImGui::GetWindowPos(), ws = ImGui::GetWindowSize();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The window rectangle replaces the content clip so that the 20-point overhang gets drawn.
  dl->PushClipRect(wp, ImVec2(wp.x + ws.x, wp.y + ws.y));
  hline(dl, x - 20.0f, x + w + 20.0f, y, col::stroke);
  dl->PopClipRect();
}

}  // namespace vt
