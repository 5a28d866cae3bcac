#pragma once
// Shared widgets: chips, collapsible-section memory, icon buttons and text
// helpers. Outside text (file names, EXIF, AI answers) is only ever drawn
// through these text helpers or TextUnformatted, never used as a label or ID.
#include <imgui.h>

#include <optional>
#include <string_view>

#include "look/icons.h"
#include "look/style.h"

namespace vt {

struct AppState;

// Pill chip at the next place of the current layout: width = text width + 20
// (+14 closable, +10 with a dot), height 24. True in the frame it was clicked.
bool chip_button(std::string_view label, bool selected, bool closable,
                 std::optional<ImU32> dot = std::nullopt);
// Width the chip of `label` takes (for right-to-left rows).
float chip_width(std::string_view label, bool closable, bool has_dot);

// Collapsed-section memory: an absent id counts as open.
void toggle_section(AppState& app, const char* id);
bool section_open(const AppState& app, const char* id);

// Square icon button of `side` points (28, or 26 in the filter toolbar):
// hover fill (34,38,43) at radius 5; the icon is painted in the
// `icon_side` square at its centre, (231,233,236) hovered else (163,169,178).
// `id` is a fixed text; `tooltip` (fixed text or nullptr) shows while hovered.
bool icon_button(const char* id, IconPainter icon, float side = 28.0f, float icon_side = 16.0f,
                 const char* tooltip = nullptr);

// The bytes of a view as the toolkit's text calls take them. An empty view may
// have no data, and the toolkit reads a null begin as a C string to measure:
// the range is then an empty one over a real (empty) string.
struct TextRange {
  const char* begin;
  const char* end;
};
TextRange text_range(std::string_view text);

// 1-point separator lines as filled rectangles on whole pixels: the pixel row
// from `top` to `top` + 1, or the pixel column from `left` to `left` + 1
// (rounded to the pixel grid). A stroked line on a half-pixel straddles two
// rows at half intensity.
void hline(ImDrawList* painter, float x0, float x1, float top, ImU32 colour);
void vline(ImDrawList* painter, float left, float y0, float y1, ImU32 colour);

enum class Anchor { LeftTop, LeftCenter, Center, RightCenter };

// Paints `text` with the baked font nearest to `size` (never a format string).
void draw_text(ImDrawList* painter, ImVec2 pos, ImU32 colour, std::string_view text,
               float size = size::text_body, bool mono = false, Anchor anchor = Anchor::LeftTop);
// Measures one line of `text` at `size`.
ImVec2 text_size(std::string_view text, float size = size::text_body, bool mono = false);
// A text item of the current layout in the given size and colour.
void label(std::string_view text, float size, ImU32 colour, bool mono = false);

// Tooltip with the 6-point inner margin of pop-ups.
void show_tooltip(std::string_view text);
// After an item: outline it in the accent while it is pressed or dragged.
void active_outline();
// A toolkit button with a fixed label in the 12-point button text, with the
// accent outline while pressed.
bool button(const char* fixed_label, ImVec2 size = ImVec2(0, 0));
// Text fields and progress-bar tracks use the extreme background (14,15,17)
// while one of these lives.
struct FieldBg {
  FieldBg();
  ~FieldBg();
  FieldBg(const FieldBg&) = delete;
  FieldBg& operator=(const FieldBg&) = delete;
};
// The 6-point inner margin of menus and pop-ups, around BeginPopup… / EndPopup.
void popup_padding_push();
void popup_padding_pop();

}  // namespace vt
