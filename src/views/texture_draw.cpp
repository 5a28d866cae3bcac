/*
 * Looks up a photo's texture in the application's caches and submits it to the painter, either
 * plain or with its corners rounded to sit inside a rounded cell. preview_or_thumbnail tries the
 * preview cache first and falls back to the thumbnail map.
 */
#include "views/texture_draw.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>

#include "state/app_state.h"

namespace vt {

TextureHandle thumbnail_of(const AppState& app, const std::string& path) {
  const auto thumb = app.thumb_textures.find(path);
  return thumb == app.thumb_textures.end() ? nullptr : thumb->second;
}

TextureHandle preview_or_thumbnail(AppState& app, const std::string& path) {
  // A cache hit that holds a null handle is treated as a miss.
  if (auto preview = app.preview_lru.get(path); preview && *preview) return *preview;
  return thumbnail_of(app, path);
}

void draw_texture(ImDrawList* dl, const Texture& texture, const RectF& rect, const CropRect& uv) {
  dl->AddImage(texture_id(texture), {rect.x0, rect.y0},
               {rect.x1, rect.y1}, {uv.left, uv.top}, {uv.right, uv.bottom}, IM_COL32_WHITE);
}

float image_rounding_in_cell(const RectF& image, const RectF& cell, float rounding) {
  const float top_left = std::max(image.x0 - cell.x0, image.y0 - cell.y0);
  const float bottom_right = std::max(cell.x1 - image.x1, cell.y1 - image.y1);
  // The inset is the smaller of the two gaps; e.g. an image 10 in from a cell of radius 3 gets
  // square corners, while one touching both corners keeps radius 3.
  const float inset = std::max(0.0f, std::min(top_left, bottom_right));
  return std::max(0.0f, rounding - inset);
}

void draw_texture_in_cell(ImDrawList* dl, const Texture& texture, const RectF& rect, const CropRect& uv,
                          const RectF& cell, float rounding) {
  const float r = image_rounding_in_cell(rect, cell, rounding);
  dl->AddImageRounded(texture_id(texture), {rect.x0, rect.y0},
                      {rect.x1, rect.y1}, {uv.left, uv.top}, {uv.right, uv.bottom}, IM_COL32_WHITE, r);
}

}  // namespace vt
