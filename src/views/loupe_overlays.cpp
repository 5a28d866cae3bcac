/*
 * Draws the loupe's four toggle buttons and tints the picture from per-cell analysis grids. Each
 * toggle holds a pointer-to-member into AppState, so loupe_tools reads and flips the flag
 * directly. clipping_overlay and sharpness_overlay read those same flags, look up the grid for the
 * photo path and paint only the cells that visible_cells finds inside the painter's clip. The
 * alpha laws turn each cell value into a tint strength, and cells below a threshold stay clear.
 */
#include "views/loupe_overlays.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "state/app_state.h"
#include "look/style.h"
#include "look/widgets.h"

namespace vt {

namespace {

// Calls paint(rect, i) for each cell of the grid over `image` inside the clip.
template <class Paint>
void for_visible_cells(ImDrawList* dl, const RectF& image, int cols, int rows, Paint paint) {
  // The painter's current clip, not the image, bounds the loop, so at high zoom only the few cells
  // on screen are submitted.
  const ImVec2 cmin = dl->GetClipRectMin(), cmax = dl->GetClipRectMax();
  const OverlayCells range = visible_cells(image, {cmin.x, cmin.y, cmax.x, cmax.y}, cols, rows);
  const float cw = image.width() / float(cols), ch = image.height() / float(rows);
  for (int r = range.r0; r < range.r1; ++r)
    for (int c = range.c0; c < range.c1; ++c) {
      const ImVec2 a{image.x0 + float(c) * cw, image.y0 + float(r) * ch};
      // Cells are stored row-major: index = row · cols + column.
      paint(a, ImVec2{a.x + cw, a.y + ch}, size_t(r) * size_t(cols) + size_t(c));
    }
}

}  // namespace

const std::array<LoupeTool, 4>& loupe_tool_list() {
  static const std::array<LoupeTool, 4> tools = {{
      {"Flou", &AppState::loupe_blur, "loupe_t_blur", col::label_red, col::label_red},
      {"Hautes", &AppState::loupe_over, "loupe_t_over", col::white, col::highlights_swatch},
      {"Basses", &AppState::loupe_under, "loupe_t_under", col::black, col::shadows_swatch},
      {"Auto", &AppState::loupe_auto, "loupe_t_auto", col::accent, col::accent},
  }};
  return tools;
}

RectF loupe_tool_rect(const RectF& view, int i) {
  // Rows step 38 down, leaving 8 points between the 30-tall buttons.
  const float left = view.x1 - 114.0f, top = view.y0 + 16.0f + 38.0f * float(i);
  return {left, top, left + 98.0f, top + 30.0f};
}

float info_box_max_width(const RectF& view) {
  return std::max(0.0f, loupe_tool_rect(view, 0).x0 - 8.0f - (view.x0 + 16.0f));
}

uint8_t clipping_alpha(uint8_t v) {
  // Linear from 60 at v = 51 to 240 at v = 255, then clamped to 220; e.g. v = 153 gives 60 +
  // 102/204·180 = 150.
  const float a = 60.0f + (float(v) - 51.0f) / 204.0f * 180.0f;
  return uint8_t(std::clamp(a, 60.0f, 220.0f));
}

std::optional<uint32_t> clipping_tint(bool over, bool under, uint8_t highlights, uint8_t shadows) {
  // Highlights come first, so a cell clipped both ways shows white only; 51 is the least value
  // that tints.
  if (over && highlights >= 51) return with_alpha(col::white, clipping_alpha(highlights));
  if (under && shadows >= 51) return with_alpha(col::black, clipping_alpha(shadows));
  return std::nullopt;
}

uint8_t sharpness_alpha(float s) {
  if (!(s < 0.28f)) return 0;
  // t rises as s falls: s = 0.14 gives t = 0.5 and alpha 90; a negative s clamps to t = 1, alpha
  // 180.
  const float t = std::clamp((0.28f - s) / 0.28f, 0.0f, 1.0f);
  return uint8_t(std::min(255.0f, 180.0f * t));
}

OverlayCells visible_cells(const RectF& image, const RectF& clip, int cols, int rows) {
  if (cols <= 0 || rows <= 0 || !image.drawable()) return {};
  const float cw = image.width() / float(cols), ch = image.height() / float(rows);
  // One cell of margin on each side covers the rounding of the cell edges.
  auto first = [](float from, float origin, float step, int n) {
    // E.g. clip.x0 100 right of image.x0 with cells 40 wide gives floor(2.5) − 1 = 1; the clamp
    // keeps indices within 0..n.
    return std::clamp(int(std::floor((from - origin) / step)) - 1, 0, n);
  };
  auto last = [](float to, float origin, float step, int n) {
    return std::clamp(int(std::ceil((to - origin) / step)) + 1, 0, n);
  };
  OverlayCells r{first(clip.x0, image.x0, cw, cols), last(clip.x1, image.x0, cw, cols),
              first(clip.y0, image.y0, ch, rows), last(clip.y1, image.y0, ch, rows)};
  // A clip lying wholly beside the image clamps both ends to 0 or to n and collapses here.
  if (r.c0 >= r.c1 || r.r0 >= r.r1) return {};
  return r;
}

void clipping_overlay(ImDrawList* dl, const RectF& image, const AppState& app,
                      const std::string& path) {
  if (!app.loupe_over && !app.loupe_under) return;
  auto it = app.clipping.find(path);
  if (it == app.clipping.end()) return;
  const ClippingGrid& g = it->second;
  const size_t cells = size_t(g.cols) * size_t(g.rows);
  // A grid whose buffers are shorter than cols · rows is skipped, so indexing by i stays within
  // them.
  if (g.highlights.size() < cells || g.shadows.size() < cells) return;
  for_visible_cells(dl, image, int(g.cols), int(g.rows), [&](ImVec2 a, ImVec2 b, size_t i) {
    if (auto tint = clipping_tint(app.loupe_over, app.loupe_under, g.highlights[i], g.shadows[i]))
      dl->AddRectFilled(a, b, *tint);
  });
}

void sharpness_overlay(ImDrawList* dl, const RectF& image, const AppState& app,
                       const std::string& path) {
  if (!app.loupe_blur) return;
  auto it = app.sharpness.find(path);
  if (it == app.sharpness.end()) return;
  const SharpnessGrid& g = it->second;
  if (g.values.size() < size_t(g.cols) * size_t(g.rows)) return;
  for_visible_cells(dl, image, int(g.cols), int(g.rows), [&](ImVec2 a, ImVec2 b, size_t i) {
    if (const uint8_t alpha = sharpness_alpha(g.values[i]))
      dl->AddRectFilled(a, b, with_alpha(col::label_red, alpha));
  });
}

void loupe_tools(AppState& app, const RectF& view) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const auto& tools = loupe_tool_list();
  for (int i = 0; i < int(tools.size()); ++i) {
    const LoupeTool& tool = tools[size_t(i)];
    const RectF r = loupe_tool_rect(view, i);
    ImGui::SetCursorScreenPos({r.x0, r.y0});
    // The invisible button takes the input; the visuals are painted separately onto the window's
    // draw list.
    const bool clicked = ImGui::InvisibleButton(tool.id, {r.width(), r.height()});
    const bool hovered = ImGui::IsItemHovered();
    const bool on = app.*tool.flag;
    const ImVec2 a{r.x0, r.y0}, b{r.x1, r.y1};
    if (on) {
      dl->AddRectFilled(a, b, with_alpha(tool.on, 35), 6.0f);
      dl->AddRect(a, b, tool.on, 6.0f, 0, 1.0f);
    } else {
      dl->AddRectFilled(a, b, hovered ? col::box_fill_hovered : col::box_fill, 6.0f);
      dl->AddRect(a, b, col::stroke, 6.0f, 0, 1.0f);
    }
    const float cy = (r.y0 + r.y1) * 0.5f;
    dl->AddCircleFilled({r.x0 + 14.0f, cy}, 5.0f, on ? tool.swatch : col::text_secondary);
    dl->AddCircle({r.x0 + 14.0f, cy}, 5.0f, col::box_fill, 0, 1.0f);
    const ImU32 label = on ? tool.on : hovered ? col::text : col::text_secondary;
    draw_text(dl, {r.x0 + 26.0f, cy}, label, tool.label, size::text_button, false, Anchor::LeftCenter);
    // Flipped after drawing, so a click shows its new state from the next frame.
    if (clicked) app.*tool.flag = !on;
  }
}

}  // namespace vt
