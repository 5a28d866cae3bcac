#include "views/texture_draw.h"

#include <imgui.h>

#include <cstdint>

#include "app/app_state.h"

namespace vt {

TextureHandle thumbnail_of(const AppState& app, const std::string& path) {
  const auto thumb = app.thumb_textures.find(path);
  return thumb == app.thumb_textures.end() ? nullptr : thumb->second;
}

TextureHandle preview_or_thumbnail(AppState& app, const std::string& path) {
  if (auto preview = app.preview_lru.get(path); preview && *preview) return *preview;
  return thumbnail_of(app, path);
}

void draw_texture(ImDrawList* dl, const Texture& texture, const RectF& rect, const CropRect& uv) {
  dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture.id)), {rect.x0, rect.y0},
               {rect.x1, rect.y1}, {uv.left, uv.top}, {uv.right, uv.bottom}, IM_COL32_WHITE);
}

}  // namespace vt
