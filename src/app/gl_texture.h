#pragma once
// The OpenGL backend of app/texture.h: RGBA8 textures, linear filtering,
// clamped edges, no mipmaps. GUI thread only, with the context current.
#include "app/texture.h"

namespace vt {

TextureBackend& gl_texture_backend();

}  // namespace vt
