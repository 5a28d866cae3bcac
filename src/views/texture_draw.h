#pragma once
// Choosing a photo's texture and drawing it with the toolkit's painter.
#include <string>

#include "app/texture.h"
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

}  // namespace vt
