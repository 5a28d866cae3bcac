#pragma once
// The OpenGL backend of textures/texture.h: RGBA8 textures, linear filtering,
// clamped edges, no mipmaps. GUI thread only, with the context current —
// except the blank maker, which makes pooled objects ahead on a second
// context shared with the window's, on a thread of its own.
#include <functional>

#include "textures/texture.h"

namespace vt {

TextureBackend& gl_texture_backend();

// `bind` makes the maker's context current on the calling thread (false when
// it cannot), `unbind` releases it; both run on the maker's thread.
struct GlContextHooks {
  std::function<bool()> bind;
  std::function<void()> unbind;
};
// Without a maker (none started, or its context failed) the backend orders no
// blanks and the pool makes its objects itself.
void start_gl_blank_maker(GlContextHooks hooks);
// Ends the maker and waits, at most a second, until it has released its
// context, so that the window can be destroyed.
void stop_gl_blank_maker();

}  // namespace vt
