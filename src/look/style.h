#pragma once
// The one dark look: palette, panel sizes and the first-frame style step.
#include <imgui.h>

#include <cstdint>

#include "catalog/color_labels.h"

namespace vt {

struct AppState;

// `c` with its alpha replaced by `a` (straight alpha, as the toolkit blends).
constexpr ImU32 with_alpha(ImU32 c, uint8_t a) {
  return (c & ~IM_COL32_A_MASK) | (static_cast<ImU32>(a) << IM_COL32_A_SHIFT);
}

// `c` as an opaque toolkit colour.
constexpr ImU32 opaque(Rgb c) { return IM_COL32(c.r, c.g, c.b, 255); }

namespace col {
// Palette (RGB, opaque).
inline constexpr ImU32 central_bg = IM_COL32(14, 15, 17, 255);
inline constexpr ImU32 panel = IM_COL32(21, 23, 26, 255);  // panel and window fill
inline constexpr ImU32 clear = panel;  // what every frame is cleared to
inline constexpr ImU32 control = IM_COL32(27, 30, 34, 255);
inline constexpr ImU32 hover = IM_COL32(34, 38, 43, 255);
inline constexpr ImU32 stroke = IM_COL32(42, 46, 52, 255);  // separators and strokes
inline constexpr ImU32 text = IM_COL32(231, 233, 236, 255);
inline constexpr ImU32 text_secondary = IM_COL32(163, 169, 178, 255);
inline constexpr ImU32 text_muted = IM_COL32(107, 114, 128, 255);  // muted text and icons
inline constexpr ImU32 accent = IM_COL32(110, 168, 255, 255);
inline constexpr ImU32 selected_fill = IM_COL32(34, 45, 62, 255);
inline constexpr ImU32 selected_stroke = IM_COL32(59, 84, 126, 255);
// Colour labels 1..5, as their table gives them.
inline constexpr ImU32 label_red = opaque(kColorLabels[0].rgb);
inline constexpr ImU32 label_yellow = opaque(kColorLabels[1].rgb);
inline constexpr ImU32 label_green = opaque(kColorLabels[2].rgb);
inline constexpr ImU32 label_blue = opaque(kColorLabels[3].rgb);
inline constexpr ImU32 label_purple = opaque(kColorLabels[4].rgb);
inline constexpr ImU32 star = IM_COL32(241, 194, 75, 255);  // stars given
inline constexpr ImU32 white = IM_COL32(255, 255, 255, 255);
inline constexpr ImU32 black = IM_COL32(0, 0, 0, 255);
inline constexpr ImU32 dim_stroke = IM_COL32(31, 35, 39, 255);  // quiet lines: cells, rows, sections
inline constexpr ImU32 logo = IM_COL32(145, 154, 239, 255);
inline constexpr ImU32 keep = label_green;                       // "✓ Garder cette photo"
inline constexpr ImU32 read_failed = IM_COL32(40, 24, 24, 255);  // a thumbnail that could not be read
inline constexpr ImU32 highlights_swatch = IM_COL32(220, 220, 220, 255);  // the loupe's "Hautes"
inline constexpr ImU32 shadows_swatch = IM_COL32(120, 120, 120, 255);     // the loupe's "Basses"
// Translucent colours composited over the panel fill (21,23,26): straight-alpha
// blending cannot draw these premultiplied ones directly.
inline constexpr ImU32 reject_fill = IM_COL32(86, 45, 47, 255);      // (70,27,27) at 60
inline constexpr ImU32 swatch_outline = IM_COL32(174, 175, 177, 255);  // white, (160,160,160) at 90
inline constexpr ImU32 knob_ring = IM_COL32(149, 151, 153, 255);     // white at 60
// Premultiplied colours beyond what the straight-alpha blend can show at their
// alpha; white at that alpha is the nearest: the strip's numbers are
// (210,210,210,165), the crop's thirds (133,133,133,60).
inline constexpr ImU32 strip_number = with_alpha(white, 165);
inline constexpr ImU32 crop_thirds = with_alpha(white, 60);
// Veils and boxes over photos (black at an alpha is the same premultiplied or not).
inline constexpr ImU32 box_fill = with_alpha(black, 140);  // the loupe's boxes, its photo's shadow
inline constexpr ImU32 box_fill_hovered = with_alpha(black, 160);
inline constexpr ImU32 badge_fill = with_alpha(black, 160);  // the grid's burst badge
inline constexpr ImU32 grid_reject_veil = with_alpha(black, 128);
inline constexpr ImU32 strip_reject_veil = with_alpha(black, 127);
inline constexpr ImU32 crop_band = with_alpha(black, 150);  // the crop tool's bands outside the crop
inline constexpr ImU32 reject_hatch = with_alpha(label_red, 18);
inline constexpr ImU32 current_glow = with_alpha(accent, 110);  // around the grid's current cell
}  // namespace col

// Colour of label 1..5 (its row of `kColorLabels`); muted grey otherwise.
ImU32 label_colour(uint8_t label);
// ImU32 → ImVec4 for the style and for widgets that take float colours.
ImVec4 to_vec4(ImU32 c);

namespace size {
// Text sizes: every size drawn is one of these, and each is baked (fonts.cpp).
inline constexpr float text_tiny = 9.0f;      // strip numbers
inline constexpr float text_caption = 10.0f;  // key hints, section notes
inline constexpr float text_count = 10.5f;    // count badges
inline constexpr float text_small = 11.0f;
inline constexpr float text_detail = 11.5f;   // captions, secondary lines
inline constexpr float text_button = 12.0f;
inline constexpr float text_mono = 12.0f;
inline constexpr float text_body = 12.5f;
inline constexpr float text_title = 13.0f;
inline constexpr float text_heading = 13.5f;
// Panels of the frame layout.
inline constexpr float top_bar = 44.0f;
inline constexpr float status_bar = 28.0f;
inline constexpr float strip = 124.0f;
inline constexpr float left_panel = 260.0f;
inline constexpr float right_panel = 320.0f;
inline constexpr float toolbar_margin = 14.0f;  // filter toolbar, left and right
// Widgets.
inline constexpr float widget_rounding = 4.0f;
inline constexpr float window_rounding = 6.0f;
inline constexpr float pill_rounding = 999.0f;
inline constexpr float icon_button = 28.0f;
inline constexpr float icon_button_toolbar = 26.0f;  // filter toolbar
inline constexpr float icon_button_rounding = 5.0f;
}  // namespace size

// Writes every value of the dark theme into `style` (pure: used by the step and tests).
void fill_style(ImGuiStyle& style);
// First step of every frame: installs the look once, while `app.style_applied` is false.
void apply_style(AppState& app);

}  // namespace vt
