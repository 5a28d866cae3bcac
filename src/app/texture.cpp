#include "app/texture.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace vt {

namespace {
// Counting fake used until the shell installs the GL backend (and in unit tests).
struct FakeBackend final : TextureBackend {
  uint32_t next = 1;
  uint32_t create(const ColorImage&) override { return next++; }
  void destroy(uint32_t) override {}
};
FakeBackend g_fake;
TextureBackend* g_backend = &g_fake;
std::vector<uint32_t> g_deferred;
size_t g_live = 0;
}  // namespace

Texture::~Texture() {
  if (id != 0) g_deferred.push_back(id);
  --g_live;
}

void set_texture_backend(TextureBackend* backend) { g_backend = backend ? backend : &g_fake; }

TextureHandle upload_texture(const ColorImage& image, const std::string& name) {
  auto t = std::make_shared<Texture>();
  ++g_live;
  t->id = g_backend->create(image);
  t->width = image.width;
  t->height = image.height;
  t->name = name;
  return t;
}

void flush_texture_deletes() {
  for (uint32_t id : g_deferred) g_backend->destroy(id);
  g_deferred.clear();
}

size_t live_texture_count() { return g_live; }

}  // namespace vt
