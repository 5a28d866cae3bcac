/*
 * Draws the thumbnail grid's scroll area and turns its clicks into selection or a switch to the
 * loupe. thumbnail_grid takes the column count and row pitch from grid_layout, lays out only the
 * rows that meet the viewport, and gives each cell an invisible button with its thumbnail, marks
 * and caption painted on the window draw list. Cells only record clicks into a GridClicks;
 * apply_grid_clicks, given that result, is what changes app.current, the strip and the view mode.
 * Burst data is shared through app.burst_index, which maps a path to a position in app.bursts, and
 * a position past the end counts as no burst.
 */
#include "views/grid.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "assistant/ai_ops.h"
#include "state/app_state.h"
#include "state/record_edits.h"
#include "look/fonts.h"
#include "look/icons.h"
#include "catalog/color_labels.h"
#include "look/style.h"
#include "state/thumb_residency.h"
#include "look/widgets.h"
#include "util/photo_paths.h"
#include "util/plain_text.h"
#include "catalog/templates.h"
#include "develop/develop.h"
#include "util/unicode.h"
#include "views/context_menu.h"
#include "views/crop_geometry.h"
#include "state/develop_textures.h"
#include "views/grid_layout.h"
#include "look/long_text.h"
#include "views/texture_draw.h"

namespace vt {

namespace {

// Colour of a label value; a value outside 1..5 paints nothing.
std::optional<ImU32> label_fill(std::optional<uint8_t> color) {
  if (const ColorLabel* label = color_label(color)) return opaque(label->rgb);
  return std::nullopt;
}

// Gives 1 when grouping is off, when the path has no burst entry, or when its entry points past
// app.bursts, so callers can test for two or more without checking the lookup themselves.
size_t burst_size(const AppState& app, const std::string& path) {
  if (!app.group_bursts) return 1;
  auto it = app.burst_index.find(path);
  if (it == app.burst_index.end() || it->second >= app.bursts.size()) return 1;
  return app.bursts[it->second].size();
}

// Veils the square, then hatches it with diagonals 10 points apart, clipped to the square, and
// finishes with a red border inset by one point.
void paint_reject(ImDrawList* dl, ImVec2 a, ImVec2 b, float t) {
  dl->AddRectFilled(a, b, col::grid_reject_veil, 5.0f);
  dl->PushClipRect(a, b, true);
  // Each line runs t down and t right from (a.x + k, a.y); k starts at -t so lines that begin left
  // of the square still cross its lower-left half. With t = 160, k takes 32 values, -160 to 150.
  for (float k = -t; k < t; k += 10.0f) {
    dl->PathLineTo(ImVec2(a.x + k, a.y));
    dl->PathLineTo(ImVec2(a.x + k + t, a.y + t));
    // PathStroke with no flags draws an open line and empties the path, so each diagonal is a
    // separate segment.
    dl->PathStroke(col::reject_hatch, 0, 3.0f);
  }
  dl->PopClipRect();
  dl->AddRect(ImVec2(a.x + 1.0f, a.y + 1.0f), ImVec2(b.x - 1.0f, b.y - 1.0f), col::label_red, 4.0f, 0, 2.0f);
}

// A 46 × 18 pill 6 points inside the cell's corner: a 10-point stack icon centred on its height,
// then the count left-anchored 19 points from the pill's edge.
void paint_burst_badge(ImDrawList* dl, ImVec2 a, size_t count) {
  const ImVec2 p0(a.x + 6.0f, a.y + 6.0f), p1(p0.x + 46.0f, p0.y + 18.0f);
  const float cy = (p0.y + p1.y) * 0.5f;
  dl->AddRectFilled(p0, p1, col::badge_fill, 10.0f);
  paint_stack_icon(dl, ImRect(p0.x + 5.0f, cy - 5.0f, p0.x + 15.0f, cy + 5.0f), col::white);
  draw_text(dl, ImVec2(p0.x + 19.0f, cy), col::white, std::to_string(count), size::text_count, true,
            Anchor::LeftCenter);
}

// The cell's menu opens on a right click, under the cell's own id; the
// current photo stays as it is.
void cell_context_menu(AppState& app, const std::string& path) {
  // The padding is read when the popup window begins, so it is popped straight after, before any
  // menu item is drawn.
  popup_padding_push();
  const bool open = ImGui::BeginPopupContextItem("##photo_menu");
  popup_padding_pop();
  if (!open) return;
  photo_context_menu(app, ai_ready(app), std::string(path), burst_size(app, path));
  ImGui::EndPopup();
}

// One cell at the layout cursor; its clicks go into `clicks`.
void grid_cell(AppState& app, size_t index, GridClicks& clicks) {
  const std::string& path = app.visible[index];
  const float t = app.thumb_size;
  // The path is the identity (its bytes, so "##" in a name means nothing).
  ImGui::PushID(path.data(), path.data() + path.size());
  // The button covers the square and the caption band below it. The context menu must follow it
  // directly, because the popup attaches to the last item, inside the pushed id so each cell's
  // menu is its own.
  const bool clicked = ImGui::InvisibleButton("##c", ImVec2(t, t + kCaptionBand));
  const bool hovered = ImGui::IsItemHovered();
  const bool dbl = hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
  cell_context_menu(app, path);
  ImGui::PopID();
  // A double click also sets `clicked`, and it needs the pointer over this cell.
  if (clicked || dbl) clicks.clicked = index;
  if (dbl) clicks.double_clicked = true;

  // `a` is the top-left of the button just placed; `b` closes the thumbnail square, and the
  // caption band lies below b.y.
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b(a.x + t, a.y + t);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImageMeta& meta = record_of(app.metas, path);

  const size_t burst = burst_size(app, path);
  // Two cards, 8 and 4 points down and right, are painted before the square so that the thumbnail
  // covers all but their edges.
  if (burst >= 2) {
    for (float off : {8.0f, 4.0f}) {
      const ImVec2 c0(a.x + off, a.y + off), c1(b.x + off, b.y + off);
      dl->AddRectFilled(c0, c1, off == 8.0f ? col::control : col::hover, 3.0f);
      dl->AddRect(c0, c1, col::stroke, 3.0f, 0, 1.0f);
    }
  }
  dl->AddRectFilled(a, b, col::panel, 5.0f);

  // The developed texture comes first, else the thumbnail; a null entry in thumb_textures counts
  // as none. The read-failed fill appears only when neither exists.
  const Texture* tex = developed_texture(app, path).get();
  if (!tex)
    if (auto it = app.thumb_textures.find(path); it != app.thumb_textures.end() && it->second)
      tex = it->second.get();
  if (tex) {
    // fit_cropped gives none for a crop or cell without area, and then nothing is drawn; the cell
    // is passed again as the clip, with the same 5-point rounding.
    const std::optional<FittedImage> fit =
        fit_cropped(RectF{a.x, a.y, b.x, b.y}, static_cast<float>(tex->width), static_cast<float>(tex->height),
                    crop_rect_of(app, path));
    if (fit) draw_texture_in_cell(dl, *tex, fit->rect, fit->uv, RectF{a.x, a.y, b.x, b.y}, 5.0f);
  } else if (app.thumb_errors.count(path)) {
    dl->AddRectFilled(a, b, col::read_failed, 5.0f);
  }

  if (meta.reject) paint_reject(dl, a, b, t);

  const bool is_current = app.current && *app.current == index;
  if (is_current) {
    dl->AddRect(a, b, col::accent, 5.0f, 0, 1.5f);
    dl->AddRect(ImVec2(a.x - 1.5f, a.y - 1.5f), ImVec2(b.x + 1.5f, b.y + 1.5f), col::current_glow,
                6.0f, 0, 1.0f);
  } else {
    dl->AddRect(a, b, hovered ? col::stroke : col::dim_stroke, 5.0f, 0, 1.0f);
  }

  if (burst > 1) paint_burst_badge(dl, a, burst);
  // Any stored colour gets a black 6-point disc; the coloured 5-point disc goes on it only when
  // the value is a known label, so an unknown value shows a bare black dot.
  const std::optional<ImU32> label = label_fill(meta.color);
  if (meta.color) {
    dl->AddCircleFilled(ImVec2(b.x - 10.0f, a.y + 10.0f), 6.0f, col::black);
    if (label) dl->AddCircleFilled(ImVec2(b.x - 10.0f, a.y + 10.0f), 5.0f, *label);
  }
  if (meta.tagged) {
    const ImVec2 g0(a.x + 6.0f, b.y - 22.0f), g1(g0.x + 16.0f, g0.y + 16.0f);
    dl->AddRectFilled(g0, g1, col::accent, 4.0f);
    paint_check_icon(dl, ImRect(g0.x + 3.5f, g0.y + 3.5f, g1.x - 3.5f, g1.y - 3.5f), col::white);
  }

  const float band_cy = b.y + kCaptionBand * 0.5f;
  dl->AddRectFilled(ImVec2(a.x, b.y), ImVec2(b.x, b.y + kCaptionBand), col::panel);
  // The free width keeps room for the stars and the dot beside the caption; when the caption has
  // been shortened, hovering shows the whole text.
  const std::string whole = cell_caption(app, path, index);
  const std::string caption = fit_grid_caption(
      whole, caption_free_width(t, meta.stars > 0, meta.color.has_value()), width_at(size::text_detail));
  draw_text(dl, ImVec2(a.x + 8.0f, band_cy), col::text, caption, size::text_detail, false, Anchor::LeftCenter);
  if (caption != whole && hovered) show_tooltip(whole);
  if (label) dl->AddCircleFilled(ImVec2(b.x - kCaptionDotInset, band_cy), kCaptionDotRadius, *label);
  // At most five stars fit the band; a larger stored value draws five.
  const int stars = std::min<int>(meta.stars, kCaptionMaxStars);
  for (int k = 0; k < stars; ++k)
    paint_star(dl, caption_star_x(b.x, k, meta.color.has_value()), band_cy, kCaptionStarRadius, true, col::star);
}

}  // namespace

// Trims the template before comparing it with the file-name template. A file name that is not
// valid UTF-8 gives an empty caption. Otherwise the context carries the 1-based display position,
// no EXIF pointer when none is loaded, and 0 stars when the photo has no record.
std::string cell_caption(const AppState& app, const std::string& path, size_t index) {
  if (trim_white_space(app.thumb_label_template) == kFilenameTemplate) {
    const std::string_view name = file_name_of(path);
    return is_valid_utf8(name) ? std::string(name) : std::string();
  }
  auto exif = app.exif.find(path);
  auto meta = app.metas.find(path);
  TemplateContext ctx;
  ctx.path = path;
  ctx.exif = exif == app.exif.end() ? nullptr : &exif->second;
  ctx.seq = static_cast<uint32_t>(index + 1);
  ctx.stars = meta == app.metas.end() ? 0 : meta->second.stars;
  return expand_template(app.thumb_label_template, ctx);
}

GridClicks thumbnail_grid(AppState& app) {
  GridClicks clicks;
  const float t = app.thumb_size;
  const size_t n = app.visible.size();
  // The column count comes from the width before the scroll bar.
  const GridGeometry g = grid_geometry(ImGui::GetContentRegionAvail().x, t, n);
  ImGui::BeginChild("##grid", ImVec2(0.0f, 0.0f), false);
  const float top = ImGui::GetScrollY();
  const RowWindow rows = grid_row_window(top, top + ImGui::GetWindowHeight(), g.pitch, g.rows);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kColumnGap, 4.0f));
  for (size_t r = rows.first; r < rows.end; ++r) {
    // The first row sits at its pitch; the others stack at the cell height
    // plus the item spacing.
    const float y = static_cast<float>(rows.first) * g.pitch +
                    static_cast<float>(r - rows.first) * (t + kCaptionBand + 4.0f);
    for (size_t c = 0; c < g.columns; ++c) {
      // Cells run row by row; a partly filled last row stops at the photo count.
      const size_t i = r * g.columns + c;
      if (i >= n) break;
      ImGui::SetCursorPos(ImVec2(static_cast<float>(c) * (t + kColumnGap), y));
      grid_cell(app, i, clicks);
    }
  }
  ImGui::PopStyleVar();
  // The content's full height, so the scroll bar spans every row.
  ImGui::SetCursorPos(ImVec2(0.0f, 0.0f));
  ImGui::Dummy(ImVec2(1.0f, g.content_height));
  ImGui::EndChild();

  // After the child ends, the shown display indices [start, end) go to thumbnail residency and,
  // when a work queue exists, to that queue.
  const IndexWindow w = grid_index_window(rows, g.columns, n);
  set_thumb_window(app, w.start, w.end);
  if (app.work_queue) app.work_queue->set_window(w.start, w.end);
  return clicks;
}

// A single click only sets the current photo. A double click empties the strip, and puts the
// photo's burst there with the photo's position in it when the burst holds more than one photo; in
// both cases the loupe opens.
void apply_grid_clicks(AppState& app, const GridClicks& clicks) {
  if (!clicks.clicked) return;
  const size_t i = *clicks.clicked;
  app.current = i;
  if (!clicks.double_clicked) return;
  app.strip_burst.reset();
  app.strip_index = 0;
  // The index is checked against the visible list before its path is read.
  if (i < app.visible.size()) {
    const std::string& path = app.visible[i];
    auto it = app.burst_index.find(path);
    if (it != app.burst_index.end() && it->second < app.bursts.size() && app.bursts[it->second].size() > 1) {
      const std::vector<std::string>& burst = app.bursts[it->second];
      app.strip_burst = burst;
      app.strip_index = static_cast<size_t>(std::find(burst.begin(), burst.end(), path) - burst.begin());
    }
  }
  app.view_mode = ViewMode::Loupe;
}

}  // namespace vt
