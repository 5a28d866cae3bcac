#pragma once
// Vector line icons painted with the toolkit's painter.
#include <imgui.h>
#include <imgui_internal.h>  // ImRect

namespace vt {

// An icon painter draws one icon inside `rect` in `colour`, so rows and
// buttons can take the icon to draw as a value.
using IconPainter = void (*)(ImDrawList* painter, const ImRect& rect, ImU32 colour);

// Disclosure arrow of a section header around (x, y); always muted grey.
void paint_chevron(ImDrawList* painter, float x, float y, bool open);
// Five-pointed star centred on (x, y); filled, or ten 1.2-point lines.
void paint_star(ImDrawList* painter, float x, float y, float radius, bool filled, ImU32 colour);

void paint_reject_icon(ImDrawList* painter, const ImRect& rect, ImU32 colour);
void paint_grid_icon(ImDrawList* painter, const ImRect& rect, ImU32 colour);
void paint_stack_icon(ImDrawList* painter, const ImRect& rect, ImU32 colour);
void paint_check_icon(ImDrawList* painter, const ImRect& rect, ImU32 colour);
void paint_star_in_rect(ImDrawList* painter, const ImRect& rect, ImU32 colour);
// Ring with a centre dot (display settings): circle radius 0.3 × width,
// 1.2-point stroke, dot radius 0.12 × width.
void paint_ring_icon(ImDrawList* painter, const ImRect& rect, ImU32 colour);
// Stand-ins for marks above U+FFFF, which the 16-bit glyph codes cannot draw:
// a diskette (U+1F4BE), a palette (U+1F3A8) and a cup (U+1F3C6).
void paint_disk_icon(ImDrawList* painter, const ImRect& rect, ImU32 colour);
void paint_palette_icon(ImDrawList* painter, const ImRect& rect, ImU32 colour);
void paint_trophy_icon(ImDrawList* painter, const ImRect& rect, ImU32 colour);

}  // namespace vt
