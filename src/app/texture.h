#pragma once
// GPU texture handles. Uploads go through one backend: OpenGL in the program,
// a fake in unit tests. A texture is deleted when its last handle goes, and
// the deletion is deferred until after the frame has been rendered.
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/color_image.h"

namespace vt {

struct Texture {
  uint32_t id = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::string name;  // the system's texture name ("preview::…", "auto::…", …)
  ~Texture();
};
using TextureHandle = std::shared_ptr<Texture>;

struct TextureBackend {
  virtual ~TextureBackend() = default;
  virtual uint32_t create(const ColorImage& image) = 0;  // returns a texture id, 0 on failure
  virtual void destroy(uint32_t id) = 0;
};

// Installs the backend (nullptr: a counting fake that never touches a GPU).
void set_texture_backend(TextureBackend* backend);
TextureHandle upload_texture(const ColorImage& image, const std::string& name);
// Deletes the textures released during the frame; called after rendering.
void flush_texture_deletes();
// Number of live textures (for budgets and tests).
size_t live_texture_count();

}  // namespace vt
