#pragma once
// The develop textures the loupe shows in place of the plain preview.
#include <optional>
#include <string>

#include "app/texture.h"

namespace vt {

struct AppState;

// The photo's develop texture, starting this frame's develop work; none when
// it has no develop settings or no texture exists yet.
std::optional<TextureHandle> live_develop(AppState& app, const std::string& path);
// While the "Auto" tool is on: the photo's automatic-develop texture, asking for it when needed.
std::optional<TextureHandle> request_auto_develop(AppState& app, const std::string& path);

}  // namespace vt
