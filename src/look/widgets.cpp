/*
 * Drawing helpers shared by the panels. Text is measured and painted with the baked font for a
 * size, or the current font when none is baked. The file also has pixel-aligned lines, pill chips,
 * icon buttons, tooltips and section collapse memory kept in AppState. Hand-drawn widgets get
 * their interaction from InvisibleButton, then paint on the window draw list inside that item's
 * rectangle. Every outside text goes through text_range before it reaches a toolkit call.
 */
#include "look/widgets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "state/app_state.h"
#include "look/fonts.h"
#include "look/style.h"

namespace vt {

namespace {

ImFont* font_or_current(float size, bool mono) {
  ImFont* f = font(size, mono);
  // font() can give null; the current font keeps every caller from dereferencing it.
  return f ? f : ImGui::GetFont();
}

}  // namespace

TextRange text_range(std::string_view text) {
  // An empty view may carry null data; a literal "" gives the toolkit a real address.
  const char* begin = text.empty() ? "" : text.data();
  return {begin, begin + text.size()};
}

ImVec2 text_size(std::string_view text, float size, bool mono) {
  const TextRange r = text_range(text);
  return font_or_current(size, mono)->CalcTextSizeA(size, FLT_MAX, 0.0f, r.begin, r.end);
}

void draw_text(ImDrawList* dl, ImVec2 pos, ImU32 colour, std::string_view text, float size,
               bool mono, Anchor anchor) {
  ImFont* f = font_or_current(size, mono);
  // LeftTop draws at pos. The other anchors centre on y, and Center or RightCenter also shift x.
  // For a 40×14 text at (100,50) with Center, drawing starts at (80,43).
  if (anchor != Anchor::LeftTop) {
    const ImVec2 ts = text_size(text, size, mono);
    if (anchor == Anchor::Center) pos.x -= ts.x * 0.5f;
    if (anchor == Anchor::RightCenter) pos.x -= ts.x;
    pos.y -= ts.y * 0.5f;
  }
  const TextRange r = text_range(text);
  dl->AddText(f, size, pos, colour, r.begin, r.end);
}

void hline(ImDrawList* dl, float x0, float x1, float top, ImU32 colour) {
  // Snaps to the pixel grid: a top of 10.4 fills the row from 10 to 11.
  const float y = std::round(top);
  dl->AddRectFilled(ImVec2(x0, y), ImVec2(x1, y + 1.0f), colour);
}

void vline(ImDrawList* dl, float left, float y0, float y1, ImU32 colour) {
  const float x = std::round(left);
  dl->AddRectFilled(ImVec2(x, y0), ImVec2(x + 1.0f, y1), colour);
}

void label(std::string_view text, float size, ImU32 colour, bool mono) {
  ImGui::PushFont(font_or_current(size, mono));
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  const TextRange r = text_range(text);
  ImGui::TextUnformatted(r.begin, r.end);
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

float chip_width(std::string_view text, bool closable, bool has_dot) {
  // A 30-wide label, closable and with a dot, gives 30+20+14+10 = 74.
  return text_size(text, size::text_button).x + 20.0f + (closable ? 14.0f : 0.0f) + (has_dot ? 10.0f : 0.0f);
}

bool chip_button(std::string_view text, bool selected, bool closable, std::optional<ImU32> dot) {
  const ImVec2 sz(chip_width(text, closable, dot.has_value()), 24.0f);
  // The identity hashes the label bytes: no "##"/"###" interpretation of outside text.
  const TextRange r = text_range(text);
  // The hash of the label bytes, seeded by the "##chip" id, keys the button. Two chips with the
  // same text in the same id scope therefore share an id.
  ImGui::PushOverrideID(ImHashData(r.begin, text.size(), ImGui::GetID("##chip")));
  const bool clicked = ImGui::InvisibleButton("##c", sz);
  ImGui::PopID();
  const bool hovered = ImGui::IsItemHovered();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Selected wins over hovered, and hovered wins over rest.
  const ImU32 fill = selected ? col::selected_fill : hovered ? col::hover : col::control;
  dl->AddRectFilled(a, b, fill, size::pill_rounding);
  dl->AddRect(a, b, selected ? col::selected_stroke : col::stroke, size::pill_rounding, 0, 1.0f);
  const float cy = (a.y + b.y) * 0.5f;
  // Text starts 10 in. A dot is centred at 14 with radius 4, so it spans 10 to 18, and the text
  // moves to 20.
  float tx = a.x + 10.0f;
  if (dot) {
    dl->AddCircleFilled(ImVec2(a.x + 14.0f, cy), 4.0f, *dot);
    tx += 10.0f;
  }
  draw_text(dl, ImVec2(tx, cy), (selected || hovered) ? col::text : col::text_secondary, text,
            12.0f, false, Anchor::LeftCenter);
  if (closable) {
    // The close cross is 6×6, centred 10 from the right edge, drawn as two separate strokes.
    const ImVec2 c(b.x - 10.0f, cy);
    dl->PathLineTo({c.x - 3.0f, c.y - 3.0f});
    dl->PathLineTo({c.x + 3.0f, c.y + 3.0f});
    dl->PathStroke(col::text_muted, 0, 1.0f);
    dl->PathLineTo({c.x - 3.0f, c.y + 3.0f});
    dl->PathLineTo({c.x + 3.0f, c.y - 3.0f});
    dl->PathStroke(col::text_muted, 0, 1.0f);
  }
  return clicked;
}

void toggle_section(AppState& app, const char* id) {
  // An absent id counted as open, so the first toggle stores true (collapsed); later toggles flip
  // the stored value.
  auto [it, inserted] = app.collapsed_sections.emplace(id, true);
  if (!inserted) it->second = !it->second;
}

bool section_open(const AppState& app, const char* id) {
  auto it = app.collapsed_sections.find(id);
  return it == app.collapsed_sections.end() || !it->second;
}

void show_tooltip(std::string_view text) {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6.0f, 6.0f));
  ImGui::BeginTooltip();
  // A whole path or name may be wider than the window: it wraps within it.
  ImGui::PushTextWrapPos(std::max(ImGui::GetIO().DisplaySize.x - 24.0f, 100.0f));
  const TextRange r = text_range(text);
  ImGui::TextUnformatted(r.begin, r.end);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
  ImGui::PopStyleVar();
}

bool icon_button(const char* id, IconPainter icon, float side, float icon_side, const char* tooltip) {
  const bool clicked = ImGui::InvisibleButton(id, ImVec2(side, side));
  const bool hovered = ImGui::IsItemHovered();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (hovered) dl->AddRectFilled(a, b, col::hover, size::icon_button_rounding);
  const ImVec2 c((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
  const float h = icon_side * 0.5f;
  // A null icon leaves only the hover fill.
  if (icon) icon(dl, ImRect(c.x - h, c.y - h, c.x + h, c.y + h), hovered ? col::text : col::text_secondary);
  if (hovered && tooltip) show_tooltip(tooltip);
  return clicked;
}

void active_outline() {
  // Reads the last submitted item, so it must follow that item directly.
  if (!ImGui::IsItemActive()) return;
  ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), col::accent,
                                      ImGui::GetStyle().FrameRounding, 0, 1.0f);
}

bool button(const char* fixed_label, ImVec2 sz) {
  // The font is pushed only around Button, and active_outline then outlines that same button.
  ImGui::PushFont(font_or_current(12.0f, false));
  const bool clicked = ImGui::Button(fixed_label, sz);
  ImGui::PopFont();
  active_outline();
  return clicked;
}

// The push lives as long as the object; scopes must nest with the other style pushes.
FieldBg::FieldBg() { ImGui::PushStyleColor(ImGuiCol_FrameBg, col::central_bg); }
FieldBg::~FieldBg() { ImGui::PopStyleColor(); }

// Each push needs a matching pop after the popup ends.
void popup_padding_push() { ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6.0f, 6.0f)); }
void popup_padding_pop() { ImGui::PopStyleVar(); }

}  // namespace vt
