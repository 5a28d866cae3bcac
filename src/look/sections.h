#pragma once
// Side-panel building blocks shared by the left and right panels: collapsible
// section headers, sub-headings, selectable list rows and the row layout they use.
#include <imgui.h>
#include <imgui_internal.h>

#include <string_view>

#include "look/icons.h"

namespace vt {

struct AppState;

// Exact vertical space (no item spacing added).
void vspace(float h);

// One horizontal row of the panel: items go left to right with the style's
// horizontal item spacing between them, each centred on the row's height.
// Spaces add no item spacing. The row ends (cursor below it) when it goes out of scope.
class PanelRow {
 public:
  explicit PanelRow(float height = 22.0f);
  ~PanelRow();
  PanelRow(const PanelRow&) = delete;
  PanelRow& operator=(const PanelRow&) = delete;

  void space(float w);
  // Width still free in the row.
  float avail() const;
  // Rectangle of the next item, w × h, vertically centred; no interaction.
  ImRect cell(float w, float h);
  // As cell, sensing clicks and drags under the fixed `id`.
  ImRect button(const char* id, float w, float h);
  // Same with a numeric id (one of several alike cells).
  ImRect button(int id, float w, float h);
 private:
  float left_, top_, height_, x_, width_;
};

// The 38-px header of section `id`; returns whether its body shows this frame.
// `id` and `title` are fixed texts.
bool section_header(AppState& app, const char* id, const char* title);

// Muted sub-heading at 10.5 pt with 0.7 of extra letter spacing, 2 px after.
void panel_subheading(const char* text);

// Sub-heading of a develop group: 6 px before, painted at 10 pt, 2 px after.
void group_subheading(const char* text);

// Selectable 26-px row inset 8 px on both sides, inside its own row. `id` fixed.
bool panel_list_row(const char* id, bool selected, IconPainter icon, std::string_view text);
// The same row with a right-aligned count.
bool collection_row(const char* id, bool selected, IconPainter icon, std::string_view text,
                    size_t count);

// Letter-spaced text painted from `pos` (left-top); returns its width.
float draw_spaced_text(ImDrawList* painter, ImVec2 pos, ImU32 colour, std::string_view text,
                       float size, float spacing);
float spaced_text_width(std::string_view text, float size, float spacing);

}  // namespace vt
