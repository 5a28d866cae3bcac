#pragma once
// The quick develop of a photo's 400-pixel copy, shared by the grid, the strip
// and the develop panel so all three name and reuse the same texture.
#include <string>

#include "textures/texture.h"
#include "develop/adjust.h"

namespace vt {

struct AppState;

// Develops the photo's 400-pixel copy with `params` into AppState::develop_lo
// unless the stored quick develop already has these settings. Returns false
// when the copy is not in memory (nothing is requested).
bool refresh_develop_lo(AppState& app, const std::string& path, const AdjustParams& params);

// The texture a cell shows for a photo with develop settings: the quick
// develop, else a full-size develop result; null without settings or texture.
TextureHandle developed_texture(AppState& app, const std::string& path);

}  // namespace vt
