/*
 * Builds sidebar pieces (section headers, subheadings and list rows) drawn straight into the
 * window's draw list over invisible buttons. PanelRow lays cells left to right across one
 * fixed-height row starting at the cursor. When it is destroyed, it returns the cursor to the
 * row's start and emits a single Dummy, so layout advances by exactly one row. Spaced text is
 * measured and drawn by one glyph loop, so widths match what is painted.
 */
#include "look/sections.h"

#include <algorithm>
#include <string>

#include "look/fonts.h"
#include "look/style.h"
#include "look/text_dump.h"
#include "look/widgets.h"

namespace vt {

namespace {

bool list_row(const char* id, bool selected, IconPainter icon, std::string_view text,
              const std::string* count) {
  PanelRow row(26.0f);
  row.space(8.0f);
  // The button spans the row less 8 points on each side. Hover and click queries below refer to
  // it.
  ImRect r = row.button(id, row.avail() - 8.0f, 26.0f);
  bool hovered = ImGui::IsItemHovered();
  bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Selection fill wins over hover fill.
  if (selected)
    dl->AddRectFilled(r.Min, r.Max, col::selected_fill, 4.0f);
  else if (hovered)
    dl->AddRectFilled(r.Min, r.Max, col::control, 4.0f);
  float cy = (r.Min.y + r.Max.y) * 0.5f;
  // The icon sits in a 14×14 box 11 points in; the label starts at 33 and the count is
  // right-aligned 10 points from the end.
  ImRect box(ImVec2(r.Min.x + 11.0f, cy - 7.0f), ImVec2(r.Min.x + 25.0f, cy + 7.0f));
  icon(dl, box, selected ? col::accent : col::text_muted);
  draw_text(dl, ImVec2(r.Min.x + 33.0f, cy), selected ? col::text : col::text_secondary, text, size::text_button,
            false, Anchor::LeftCenter);
  if (count)
    draw_text(dl, ImVec2(r.Max.x - 10.0f, cy), col::text_muted, *count, size::text_small, false,
              Anchor::RightCenter);
  return clicked;
}

}  // namespace

void vspace(float h) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + h); }

PanelRow::PanelRow(float height) : height_(height) {
  ImVec2 p = ImGui::GetCursorScreenPos();
  left_ = p.x;
  top_ = p.y;
  x_ = p.x;
  width_ = ImGui::GetContentRegionAvail().x;
}

PanelRow::~PanelRow() {
  // Cells move the cursor for their buttons, so it is put back before the Dummy that claims the
  // whole row.
  ImGui::SetCursorScreenPos(ImVec2(left_, top_));
  // x_ carries the ItemSpacing added after the last cell, which is taken off here. Example:
  // space(8) then cell(100) with spacing 8 gives x_ − left_ = 116 and used = 108.
  float used = std::clamp(x_ - left_ - ImGui::GetStyle().ItemSpacing.x, 0.0f, width_);
  ImGui::Dummy(ImVec2(used, height_));
}

void PanelRow::space(float w) { x_ += w; }

// Can go negative once cells overrun the row.
float PanelRow::avail() const { return left_ + width_ - x_; }

ImRect PanelRow::cell(float w, float h) {
  // Cells are centred vertically in the row.
  float y = top_ + (height_ - h) * 0.5f;
  ImRect r(ImVec2(x_, y), ImVec2(x_ + w, y + h));
  x_ += w + ImGui::GetStyle().ItemSpacing.x;
  return r;
}

ImRect PanelRow::button(const char* id, float w, float h) {
  ImRect r = cell(w, h);
  ImGui::SetCursorScreenPos(r.Min);
  // Sizes are raised to at least 1 because InvisibleButton rejects a zero size.
  ImGui::InvisibleButton(id, ImVec2(std::max(w, 1.0f), std::max(h, 1.0f)));
  return r;
}

ImRect PanelRow::button(int id, float w, float h) {
  // Pushing the number lets many cells share the "##cell" label without clashing IDs.
  ImGui::PushID(id);
  ImRect r = button("##cell", w, h);
  ImGui::PopID();
  return r;
}

bool section_header(AppState& app, const char* id, const char* title) {
  // The chevron shows the state from before this frame's click; the return value reads the state
  // again, so the caller draws or skips the body with the toggle already applied.
  bool was_open = section_open(app, id);
  ImVec2 p = ImGui::GetCursorScreenPos();
  float w = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  ImGui::PushID(id);
  bool clicked = ImGui::InvisibleButton("##section", ImVec2(w, 38.0f));
  bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (hovered) dl->AddRectFilled(p, ImVec2(p.x + w, p.y + 38.0f), col::control);
  float cy = p.y + 19.0f;
  draw_text(dl, ImVec2(p.x + 14.0f, cy), col::text, title, size::text_small, false, Anchor::LeftCenter);
  paint_chevron(dl, p.x + w - 14.0f, cy, was_open);
  hline(dl, p.x, p.x + w, p.y + 37.0f, col::dim_stroke);
  if (clicked) toggle_section(app, id);
  return section_open(app, id);
}

namespace {
// Places the glyphs of `text` one by one with `spacing` after each; draws them
// when a painter is given. Returns the run's advance.
float spaced_run(ImDrawList* painter, ImVec2 pos, ImU32 colour, std::string_view text, float size,
                 float spacing) {
  ImFont* f = font(size);
  if (!f) f = ImGui::GetFont();
  const float scale = size / f->FontSize;
  float x = pos.x;
  const char* s = text.data();
  const char* end = s + text.size();
  while (s < end) {
    unsigned int c = 0;
    int n = ImTextCharFromUtf8(&c, s, end);
    // Stops if decoding consumes no bytes, which would otherwise loop forever.
    if (n <= 0) break;
    s += n;
    if (painter) f->RenderChar(painter, size, ImVec2(x, pos.y), colour, static_cast<ImWchar>(c));
    // The baked advance is scaled to `size`, and spacing follows every glyph, the last included.
    // For "AB" at spacing 0.7, the run is adv(A) + adv(B) + 1.4.
    x += f->GetCharAdvance(static_cast<ImWchar>(c)) * scale + spacing;
  }
  return x - pos.x;
}
}  // namespace

float spaced_text_width(std::string_view text, float size, float spacing) {
  // A null painter makes the loop measure only.
  return spaced_run(nullptr, ImVec2(0, 0), 0, text, size, spacing);
}

float draw_spaced_text(ImDrawList* painter, ImVec2 pos, ImU32 colour, std::string_view text,
                       float size, float spacing) {
  // Glyphs are placed one by one, so the text dump gets the whole text here.
  if (text_dump_enabled()) {
    ImFont* f = font(size);
    if (!f) f = ImGui::GetFont();
    text_dump_record(painter, f, size, pos, colour, text.data(), text.data() + text.size(), nullptr);
  }
  return spaced_run(painter, pos, colour, text, size, spacing);
}

void panel_subheading(const char* text) {
  float h = text_size(text, size::text_count).y;
  {
    PanelRow row(h);
    row.space(14.0f);
    // The cell is sized with the same 10.5 size and 0.7 spacing used to draw, so the row width
    // matches the glyphs.
    ImRect r = row.cell(spaced_text_width(text, 10.5f, 0.7f), h);
    draw_spaced_text(ImGui::GetWindowDrawList(), r.Min, col::text_muted, text, 10.5f, 0.7f);
  }
  vspace(2.0f);
}

void group_subheading(const char* text) {
  vspace(6.0f);
  float h = text_size(text, size::text_caption).y;
  {
    PanelRow row(h);
    row.space(14.0f);
    // The caption cell takes whatever width is left in the row.
    ImRect r = row.cell(row.avail(), h);
    draw_text(ImGui::GetWindowDrawList(), r.Min, col::text_muted, text, size::text_caption, false,
              Anchor::LeftTop);
  }
  vspace(2.0f);
}

bool panel_list_row(const char* id, bool selected, IconPainter icon, std::string_view text) {
  return list_row(id, selected, icon, text, nullptr);
}

bool collection_row(const char* id, bool selected, IconPainter icon, std::string_view text,
                    size_t count) {
  // A null count pointer in list_row means no count is drawn, so the panel rows pass nullptr.
  std::string c = std::to_string(count);
  return list_row(id, selected, icon, text, &c);
}

}  // namespace vt
