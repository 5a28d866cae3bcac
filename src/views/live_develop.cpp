#include "views/live_develop.h"

namespace vt {

// Not built yet: the loupe shows the preview until these return textures.
std::optional<TextureHandle> live_develop(AppState&, const std::string&) { return std::nullopt; }
std::optional<TextureHandle> request_auto_develop(AppState&, const std::string&) {
  return std::nullopt;
}

}  // namespace vt
