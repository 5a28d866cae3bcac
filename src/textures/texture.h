#pragma once
// GPU texture handles. Uploads go through one backend: OpenGL in the program,
// a fake in unit tests. A texture is deleted when its last handle goes, and
// the deletion is deferred until after the frame has been rendered.
//
// Thumbnails come and go by the thousand while a folder loads and scrolls, so
// they use pooled textures: objects of one size are kept when released and
// filled again with a sub-image upload, and the steady state allocates nothing.
// While a folder loads, the pool orders blank objects ahead from a backend
// that can make them off the GUI thread (under software GL, making an object's
// storage costs more than filling it). A texture too large to make within a
// frame (a preview) waits for a blank instead of making its object at all.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/color_image.h"

namespace vt {

struct Texture {
  uint32_t id = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::string name;     // the system's texture name ("preview::…", "auto::…", …)
  bool pooled = false;  // goes back to the pool instead of being deleted
  ~Texture();
};
using TextureHandle = std::shared_ptr<Texture>;

// The toolkit's image id of a texture (ImTextureID is a pointer-sized value);
// every image draw takes its id from here.
inline void* texture_id(const Texture& t) { return reinterpret_cast<void*>(static_cast<intptr_t>(t.id)); }

struct BlankTexture {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t id = 0;
};

struct TextureBackend {
  virtual ~TextureBackend() = default;
  virtual uint32_t create(const ColorImage& image) = 0;  // returns a texture id, 0 on failure
  // Replaces every pixel of texture `id`, whose size is the image's.
  virtual void update(uint32_t id, const ColorImage& image) = 0;
  virtual void destroy(uint32_t id) = 0;
  // Orders `count` blank objects of one size, made in the background; false
  // when this backend cannot make them.
  virtual bool order_blanks(uint32_t width, uint32_t height, size_t count) {
    (void)width, (void)height, (void)count;
    return false;
  }
  // Appends the blanks made since the last call; each is owned by the caller.
  virtual void take_blanks(std::vector<BlankTexture>& out) { (void)out; }
  // Whether blanks ordered now will come: true while this backend makes them
  // in the background.
  virtual bool makes_blanks() const { return false; }
};

// Pooled objects (in use and free) beyond which a released one is deleted,
// and the rendered frames after which a free object nobody took is deleted.
inline constexpr size_t kTexturePoolLimit = 1600;
inline constexpr uint64_t kTexturePoolIdleFrames = 600;

// Installs the backend (nullptr: a counting fake that never touches a GPU).
// Call it before the first upload: the pool keeps the backend's objects.
void set_texture_backend(TextureBackend* backend);
TextureHandle upload_texture(const ColorImage& image, const std::string& name);
// A texture from the pool of the image's size: a free object when there is
// one (a blank made ahead counts), else a new object.
TextureHandle upload_pooled_texture(const ColorImage& image, const std::string& name);
// A texture of its own (deleted once released) in a free object of the image's
// size, a blank made for it most often. With none free and a backend that
// makes blanks, null while one is to come (ordered after this frame, whatever
// the pool's limit): the caller keeps the image for a later frame. Else a new
// object.
TextureHandle upload_texture_in_blank(const ColorImage& image, const std::string& name);
// After rendering: deletes the textures released during the frame, makes the
// released pooled objects free for the next frame's uploads, and orders blanks
// for the sizes this frame asked for: twice its pooled demand, less what is
// free or already ordered, within the pool's limit; and one for each texture
// of its own left waiting, less what is free or ordered for them.
void flush_texture_deletes();
// Number of live textures (for budgets and tests).
size_t live_texture_count();
// Free objects waiting in the pool.
size_t free_pooled_texture_count();

}  // namespace vt
