#pragma once
// The loupe's tool toggles ("Flou", "Hautes", "Basses", "Auto") and its
// clipping and sharpness overlays, painted from the analysis grids of the
// photo's decoded preview.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "views/rect_f.h"

struct ImDrawList;

namespace vt {

struct AppState;

struct LoupeTool {
  const char* label;
  bool AppState::*flag;
  const char* id;
  uint32_t swatch;  // ImU32 of the dot while on
  uint32_t on;      // ImU32 of the outline and label while on
};
const std::array<LoupeTool, 4>& loupe_tool_list();

// Row i of the toggle column: 98 × 30 at 114 from the view's right edge.
RectF loupe_tool_rect(const RectF& view, int i);
// Widest the information box (16 in from the view's left edge) may be and
// still keep 8 points clear of the toggle column; 0 when there is no room.
float info_box_max_width(const RectF& view);

// A clipping cell's tint (ImU32: white or black with the alpha law), none when
// the cell stays clear. A cell tinted for highlights is not tested for shadows.
std::optional<uint32_t> clipping_tint(bool over, bool under, uint8_t highlights, uint8_t shadows);
// Alpha of a clipped share v (51 … 255): 60 … 220, truncated.
uint8_t clipping_alpha(uint8_t v);
// Alpha of the "Flou" tint of a sharpness value: 0 from 0.28 up, 180 at 0.
uint8_t sharpness_alpha(float s);

// The cells of a cols × rows grid spread over `image` that meet `clip`:
// columns [c0, c1) and rows [r0, r1), empty when none does.
struct OverlayCells {
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
};
OverlayCells visible_cells(const RectF& image, const RectF& clip, int cols, int rows);

// Column of the four tool toggles at the view's top-right.
void loupe_tools(AppState& app, const RectF& view);
// Painted over the image rectangle with the painter clipped to the view; only
// the cells inside the painter's clip rectangle are submitted.
void clipping_overlay(ImDrawList* clipped, const RectF& image, const AppState& app,
                      const std::string& path);
void sharpness_overlay(ImDrawList* clipped, const RectF& image, const AppState& app,
                       const std::string& path);

}  // namespace vt
