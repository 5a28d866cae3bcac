#pragma once
// Choosing a photo's texture and drawing it with the toolkit's painter.
#include <string>

#include "textures/texture.h"
#include "catalog/meta.h"
#include "views/rect_f.h"

struct ImDrawList;

namespace vt {

struct AppState;

// The photo's thumbnail texture; null when it has none.
TextureHandle thumbnail_of(const AppState& app, const std::string& path);
// Its preview texture (a look-up that marks it as recently used), else its thumbnail.
TextureHandle preview_or_thumbnail(AppState& app, const std::string& path);

// The part `uv` of the texture in `rect`, white tint.
void draw_texture(ImDrawList* dl, const Texture& texture, const RectF& rect, const CropRect& uv);
// The same inside a cell with corners of radius `rounding`: where the image
// reaches into a corner its own corners are rounded so that nothing pokes out.
void draw_texture_in_cell(ImDrawList* dl, const Texture& texture, const RectF& rect, const CropRect& uv,
                          const RectF& cell, float rounding);
// Corner radius that keeps an image fitted in `cell` inside the cell's rounded
// corners: a fitted image touches the cell on one axis, and a circle of the
// cell's radius less the image's inset on the other axis lies within the
// cell's corner arc.
float image_rounding_in_cell(const RectF& image, const RectF& cell, float rounding);

}  // namespace vt
