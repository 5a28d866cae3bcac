// The 44-point bar across the top: logo, name, the open folder as a
// breadcrumb, and right-aligned the file-workflow buttons and the view tabs.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "state/app_state.h"
#include "look/bar_row.h"
#include "frame/bar_texts.h"
#include "state/selection_moves.h"
#include "look/icons.h"
#include "look/style.h"
#include "look/widgets.h"
#include "util/unicode.h"
#include "look/long_text.h"
#include "state/folder_choice.h"

namespace vt {

namespace {

// A view tab's label, the view a click switches to, and the letter drawn in its key badge. The
// letters match the G and L shortcuts.
struct ViewTab {
  const char* label;
  ViewMode view;
  const char* key;
};
constexpr ViewTab VIEW_TABS[] = {{"Grille", ViewMode::Grid, "G"}, {"Loupe", ViewMode::Loupe, "L"}};

// Stroke width shared by the four file-action icons.
constexpr float kIconStroke = 1.4f;

// Two points stroked with flags 0, so the path stays open.
void stroke_line(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 c, float w) {
  dl->PathLineTo(a);
  dl->PathLineTo(b);
  dl->PathStroke(c, 0, w);
}

ImVec2 centre_of(const ImRect& r) { return ImVec2((r.Min.x + r.Max.x) * 0.5f, (r.Min.y + r.Max.y) * 0.5f); }

// The tray is a 16-wide outline whose top edge sits 0.8 below the centre and whose bottom edge
// sits 8 below it. The export and open arrows both meet the tray at that top edge.
void paint_tray(ImDrawList* dl, ImVec2 c, ImU32 colour) {
  dl->PathRect(ImVec2(c.x - 8.0f, c.y + 0.8f), ImVec2(c.x + 8.0f, c.y + 8.0f), 1.5f);
  dl->PathStroke(colour, ImDrawFlags_Closed, kIconStroke);
}

// The shaft runs from the tray up to a tip 8 above the centre. The two head strokes come from
// points 3 to either side and 4 above the centre, so the arrow points up, out of the tray.
void paint_export_icon(ImDrawList* dl, const ImRect& r, ImU32 colour) {
  const ImVec2 c = centre_of(r);
  paint_tray(dl, c, colour);
  const ImVec2 tip(c.x, c.y - 8.0f);
  stroke_line(dl, ImVec2(c.x, c.y + 0.8f), tip, colour, kIconStroke);
  stroke_line(dl, ImVec2(c.x - 3.0f, c.y - 4.0f), tip, colour, kIconStroke);
  stroke_line(dl, ImVec2(c.x + 3.0f, c.y - 4.0f), tip, colour, kIconStroke);
}

// Mirrors the export icon: the shaft comes down from 8 above the centre, and the head meets the
// tray's top edge, pointing into it.
void paint_open_icon(ImDrawList* dl, const ImRect& r, ImU32 colour) {
  const ImVec2 c = centre_of(r);
  paint_tray(dl, c, colour);
  const ImVec2 tip(c.x, c.y + 0.8f);
  stroke_line(dl, ImVec2(c.x, c.y - 8.0f), tip, colour, kIconStroke);
  stroke_line(dl, ImVec2(c.x - 3.0f, c.y - 3.2f), tip, colour, kIconStroke);
  stroke_line(dl, ImVec2(c.x + 3.0f, c.y - 3.2f), tip, colour, kIconStroke);
}

// Two 12-point squares offset by 4 on each axis. The front square is filled with the panel colour
// before it is outlined, so the back square's corner under it disappears.
void paint_copy_icon(ImDrawList* dl, const ImRect& r, ImU32 colour) {
  const ImVec2 c = centre_of(r);
  dl->PathRect(ImVec2(c.x - 4.0f, c.y - 8.0f), ImVec2(c.x + 8.0f, c.y + 4.0f), 2.0f);
  dl->PathStroke(colour, ImDrawFlags_Closed, kIconStroke);
  const ImVec2 a(c.x - 8.0f, c.y - 4.0f), b(c.x + 4.0f, c.y + 8.0f);
  dl->AddRectFilled(a, b, col::panel, 2.0f);  // hides the back square
  dl->PathRect(a, b, 2.0f);
  dl->PathStroke(colour, ImDrawFlags_Closed, kIconStroke);
}

// A 16-point card with its top-left corner cut by a diagonal from (-3.2, -8) to (-8, -3.2). Three
// contacts sit at 42, 60 and 78 percent of the width, 6.72, 9.6 and 12.48 points in from the left
// edge.
void paint_card_icon(ImDrawList* dl, const ImRect& r, ImU32 colour) {
  const ImVec2 c = centre_of(r);
  for (ImVec2 p : {ImVec2(c.x - 3.2f, c.y - 8.0f), ImVec2(c.x + 8.0f, c.y - 8.0f), ImVec2(c.x + 8.0f, c.y + 8.0f),
                   ImVec2(c.x - 8.0f, c.y + 8.0f), ImVec2(c.x - 8.0f, c.y - 3.2f)})
    dl->PathLineTo(p);
  dl->PathStroke(colour, ImDrawFlags_Closed, kIconStroke);
  for (float f : {0.42f, 0.6f, 0.78f}) {
    const float x = c.x - 8.0f + f * 16.0f;
    stroke_line(dl, ImVec2(x, c.y - 5.0f), ImVec2(x, c.y - 1.0f), colour, kIconStroke);
  }
}

// The fixed 10 is the inset size of view_tabs' 14-point icon square less 2 on each side. The lens
// centre is therefore 4.2 in from the inset corner, with a radius of 3.2. The arc covers 31/32 of
// a turn and ImDrawFlags_Closed closes the gap. The handle runs from 0.7 radius along the diagonal
// to 1.5 short of the inset corner.
void paint_magnifier(ImDrawList* dl, const ImRect& square, ImU32 colour) {
  const ImVec2 m(square.Min.x + 2.0f, square.Min.y + 2.0f);
  const ImVec2 mx(square.Max.x - 2.0f, square.Max.y - 2.0f);
  const ImVec2 centre(m.x + 0.42f * 10.0f, m.y + 0.42f * 10.0f);
  const float radius = 0.32f * 10.0f;
  dl->PathArcTo(centre, radius, 0.0f, 2.0f * IM_PI * 31.0f / 32.0f, 31);
  dl->PathStroke(colour, ImDrawFlags_Closed, 1.3f);
  stroke_line(dl, ImVec2(centre.x + 0.7f * radius, centre.y + 0.7f * radius),
              ImVec2(mx.x - 1.5f, mx.y - 1.5f), colour, 1.6f);
}

void logo(BarRow& row) {
  const ImVec2 a = row.dummy(ImVec2(22.0f, 22.0f));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(a, ImVec2(a.x + 22.0f, a.y + 22.0f), col::logo, 5.0f);
  const ImVec2 c(a.x + 11.0f, a.y + 11.0f);
  ImVec2 hex[6];
  for (int i = 0; i < 6; ++i) {
    const float angle = (static_cast<float>(i) * 60.0f + 30.0f) * IM_PI / 180.0f;
    // A hexagon with circumradius 0.28 × 22 = 6.16 and its first vertex at 30°, cut out of the
    // 22-point rounded square in the central background colour.
    hex[i] = ImVec2(c.x + 0.28f * 22.0f * std::cos(angle), c.y + 0.28f * 22.0f * std::sin(angle));
  }
  dl->AddConvexPolyFilled(hex, 6, col::central_bg);
}

// "Vantelle": the first five letters strong, the rest normal. Both labels are
// one word on screen, so no item spacing parts them.
void program_name(BarRow& row) {
  // The whole word's width is reserved, and the second part starts where the first one's measured
  // width ends.
  const ImVec2 a = row.dummy(text_size("Vantelle", size::text_body));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  draw_text(dl, a, col::text, "Vante", size::text_body);
  draw_text(dl, ImVec2(a.x + text_size("Vante", size::text_body).x, a.y), col::text, "lle", size::text_body);
}

// The parts that fit before the action group, which starts at `right`, with
// the whole path in a tooltip when some had to give way.
void breadcrumb(BarRow& row, const std::vector<std::string>& parts, const std::string& whole, float right) {
  // Recorded before any part is drawn, so the hover rectangle below spans exactly what was drawn.
  const float start = row.x();
  // The room runs from the row's current x to the action group's left edge, less one item spacing
  // between them.
  const std::vector<std::string> shown =
      fit_breadcrumb(parts, right - kBarItemSpacing - start, kBarItemSpacing, width_at(12.0f));
  for (size_t i = 0; i < shown.size(); ++i) {
    if (i > 0) row.text("\u203a", 12.0f, col::text_muted);
    // The last part shown, the folder itself, gets the main text colour.
    row.text(shown[i], 12.0f, i + 1 == shown.size() ? col::text : col::text_secondary);
  }
  const float cy = row.centre_y();
  // Any difference from the full part list, fewer parts or shortened ones, triggers the tooltip.
  // The hover test uses a 22-point-tall band over the drawn parts.
  if (shown != parts && ImGui::IsWindowHovered() &&
      ImGui::IsMouseHoveringRect(ImVec2(start, cy - 11.0f), ImVec2(row.x(), cy + 11.0f)))
    show_tooltip(whole);
}

void view_tabs(BarRow& row, AppState& app) {
  const ImVec2 a = row.dummy(ImVec2(183.5f, 28.0f));
  const ImVec2 b(a.x + 183.5f, a.y + 28.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(a, b, col::control, 6.0f);
  dl->AddRect(a, b, col::stroke, 6.0f, 0, 1.0f);
  // The 183.5-point control, less 2 of padding at each side, gives two tabs of 89.75 points each.
  // Tab 1 starts at a.x + 91.75.
  const float half = (183.5f - 4.0f) * 0.5f;
  const float cy = (a.y + b.y) * 0.5f;
  for (int i = 0; i < 2; ++i) {
    const ViewTab& tab = VIEW_TABS[i];
    const float x0 = a.x + 2.0f + static_cast<float>(i) * half, x1 = x0 + half;
    const ImVec2 t0(x0, a.y + 2.0f), t1(x1, b.y - 2.0f);
    ImGui::SetCursorScreenPos(t0);
    // Both buttons share the "##tab" label, so the index keeps their IDs apart.
    ImGui::PushID(i);
    const bool clicked = ImGui::InvisibleButton("##tab", ImVec2(half, 24.0f));
    ImGui::PopID();
    // Drawn from the mode before this frame's click, which is applied only at the end of the loop.
    // A newly clicked tab shows as selected from the next frame.
    const bool selected = app.view_mode == tab.view;
    ImU32 colour = col::text_secondary;
    if (selected) {
      dl->AddRectFilled(t0, t1, col::hover, 4.0f);
      dl->AddRect(t0, t1, col::stroke, 4.0f, 0, 1.0f);
      colour = col::text;
    } else if (ImGui::IsItemHovered()) {
      dl->AddRectFilled(t0, t1, col::hover, 4.0f);
    }
    const ImRect icon(x0 + 8.0f, cy - 7.0f, x0 + 22.0f, cy + 7.0f);
    if (tab.view == ViewMode::Grid) {
      paint_grid_icon(dl, icon, colour);
    } else {
      paint_magnifier(dl, icon, colour);
    }
    draw_text(dl, ImVec2(x0 + 28.0f, cy), colour, tab.label, size::text_button, false, Anchor::LeftCenter);
    // A 16-by-14 key badge 6 points in from the tab's right end; its letter is centred at x1 - 14.
    const ImVec2 k0(x1 - 22.0f, cy - 7.0f), k1(x1 - 6.0f, cy + 7.0f);
    dl->AddRectFilled(k0, k1, col::hover, 3.0f);
    dl->AddRect(k0, k1, col::stroke, 3.0f, 0, 1.0f);
    draw_text(dl, ImVec2(x1 - 14.0f, cy), col::text_secondary, tab.key, size::text_caption, true, Anchor::Center);
    if (clicked) show_view_tab(app, tab.view);
  }
}

bool bar_icon_button(BarRow& row, const char* id, IconPainter icon, const char* tooltip) {
  // Reserves the 28-point cell in the row first, so icon_button draws its 16-point icon in the
  // place the row chose.
  row.place(ImVec2(28.0f, 28.0f));
  return icon_button(id, icon, 28.0f, 16.0f, tooltip);
}

void top_bar_actions(BarRow& row, AppState& app) {
  // The row runs right to left, so this first call sits at the far right and each later item goes
  // to its left. The ingest button ends up leftmost.
  bar_icon_button(row, "##ring", paint_ring_icon, nullptr);
  row.space(4.0f);
  row.separator(22.0f);
  row.space(4.0f);
  view_tabs(row, app);
  row.space(4.0f);
  row.separator(22.0f);
  row.space(4.0f);
  // These only set flags. windows() in update() opens the matching window later in the same frame.
  if (bar_icon_button(row, "##export", paint_export_icon, "Exporter en JPEG\u2026")) app.export_open = true;
  if (bar_icon_button(row, "##transfer", paint_copy_icon, "Copier / D\u00e9placer\u2026")) app.transfer_open = true;
  if (bar_icon_button(row, "##open", paint_open_icon, "Ouvrir un dossier")) choose_folder(app);
  if (bar_icon_button(row, "##ingest", paint_card_icon, "Ingest (carte m\u00e9moire)\u2026")) app.ingest_open = true;
}

void top_bar(AppState& app) {
  BarRow row = BarRow::left_to_right();
  BarRow right_part = BarRow::right_to_left();  // measured before the row moves the cursor
  logo(row);
  row.space(6.0f);
  program_name(row);
  row.space(8.0f);
  row.separator(22.0f);
  row.space(8.0f);
  // The parts of the folder at the start of the frame: a folder the picker
  // chooses below shows from the next frame.
  const std::optional<std::string> folder = shown_folder(app);
  const std::vector<std::string> parts = breadcrumb_parts(folder);
  // Empty when no folder is open.
  const std::string whole = folder ? utf8_lossy(*folder) : std::string();
  // The action group is laid out before the breadcrumb, so right_part.x() gives the left edge that
  // bounds the breadcrumb's width.
  top_bar_actions(right_part, app);
  breadcrumb(row, parts, whole, right_part.x());
}

}  // namespace

void top_panel(AppState& app) {
  // The edge line sits on the panel's last row of pixels, one point above the bottom of its
  // content region.
  panel_edge_line(ImGui::GetCursorScreenPos().y + ImGui::GetContentRegionAvail().y - 1.0f);
  top_bar(app);
}

}  // namespace vt
