#include "app/texture.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace vt {

namespace {
// Counting fake used until the shell installs the GL backend (and in unit tests).
struct FakeBackend final : TextureBackend {
  uint32_t next = 1;
  uint32_t create(const ColorImage&) override { return next++; }
  void update(uint32_t, const ColorImage&) override {}
  void destroy(uint32_t) override {}
};
FakeBackend g_fake;
TextureBackend* g_backend = &g_fake;
std::vector<uint32_t> g_deferred;
size_t g_live = 0;

using Size = std::pair<uint32_t, uint32_t>;
struct FreeObject {
  uint32_t id;
  uint64_t since;  // the flush that made it free
};
struct Pool {
  std::vector<std::pair<Size, uint32_t>> released;  // during this frame
  std::map<Size, std::vector<FreeObject>> free;     // most recently freed last
  size_t objects = 0;                               // in use, released and free
  size_t free_count = 0;
  uint64_t flushes = 0;
  std::map<Size, size_t> demand;   // pooled uploads during this frame
  std::map<Size, size_t> ordered;  // blanks ordered and not yet taken in; no zero counts
};
Pool g_pool;

// Blanks made since the last look become free objects, within the limit.
void take_in_blanks() {
  Pool& p = g_pool;
  if (p.ordered.empty()) return;
  std::vector<BlankTexture> made;
  g_backend->take_blanks(made);
  for (const BlankTexture& b : made) {
    const Size size{b.width, b.height};
    if (auto it = p.ordered.find(size); it != p.ordered.end()) {
      if (--it->second == 0) p.ordered.erase(it);
    }
    if (b.id == 0) continue;  // could not be made
    if (p.objects >= kTexturePoolLimit) {
      g_backend->destroy(b.id);
      continue;
    }
    p.free[size].push_back({b.id, p.flushes});
    ++p.objects;
    ++p.free_count;
  }
}

void order_blanks() {
  Pool& p = g_pool;
  for (const auto& [size, demand] : p.demand) {
    const auto free_it = p.free.find(size);
    const auto ordered_it = p.ordered.find(size);
    const size_t have = (free_it == p.free.end() ? 0 : free_it->second.size()) +
                        (ordered_it == p.ordered.end() ? 0 : ordered_it->second);
    size_t used = p.objects;
    for (const auto& [s, n] : p.ordered) used += n;
    const size_t room = kTexturePoolLimit > used ? kTexturePoolLimit - used : 0;
    const size_t count = std::min(2 * demand > have ? 2 * demand - have : 0, room);
    if (count > 0 && g_backend->order_blanks(size.first, size.second, count)) {
      p.ordered[size] += count;
    }
  }
  p.demand.clear();
}

void return_to_pool() {
  Pool& p = g_pool;
  for (auto& [size, id] : p.released) {
    if (p.objects > kTexturePoolLimit) {
      g_backend->destroy(id);
      --p.objects;
    } else {
      p.free[size].push_back({id, p.flushes});
      ++p.free_count;
    }
  }
  p.released.clear();
}

void trim_idle_pool() {
  Pool& p = g_pool;
  for (auto it = p.free.begin(); it != p.free.end();) {
    std::vector<FreeObject>& objs = it->second;
    size_t idle = 0;  // the oldest come first
    while (idle < objs.size() && p.flushes - objs[idle].since >= kTexturePoolIdleFrames) ++idle;
    for (size_t i = 0; i < idle; ++i) g_backend->destroy(objs[i].id);
    objs.erase(objs.begin(), objs.begin() + static_cast<std::ptrdiff_t>(idle));
    p.objects -= idle;
    p.free_count -= idle;
    it = objs.empty() ? p.free.erase(it) : std::next(it);
  }
}

TextureHandle make_handle(uint32_t id, const ColorImage& image, const std::string& name, bool pooled) {
  auto t = std::make_shared<Texture>();
  ++g_live;
  t->id = id;
  t->width = image.width;
  t->height = image.height;
  t->name = name;
  t->pooled = pooled && id != 0;
  return t;
}
}  // namespace

Texture::~Texture() {
  if (pooled) {
    g_pool.released.push_back({{width, height}, id});
  } else if (id != 0) {
    g_deferred.push_back(id);
  }
  --g_live;
}

void set_texture_backend(TextureBackend* backend) {
  g_backend = backend ? backend : &g_fake;
  g_pool.ordered.clear();  // a new backend delivers nothing of the old one's orders
}

TextureHandle upload_texture(const ColorImage& image, const std::string& name) {
  return make_handle(g_backend->create(image), image, name, false);
}

TextureHandle upload_pooled_texture(const ColorImage& image, const std::string& name) {
  Pool& p = g_pool;
  const Size size{image.width, image.height};
  ++p.demand[size];
  if (!p.free.count(size)) take_in_blanks();
  if (auto it = p.free.find(size); it != p.free.end()) {
    const uint32_t id = it->second.back().id;
    it->second.pop_back();
    if (it->second.empty()) p.free.erase(it);
    --p.free_count;
    g_backend->update(id, image);
    return make_handle(id, image, name, true);
  }
  const uint32_t id = g_backend->create(image);
  if (id != 0) ++p.objects;
  return make_handle(id, image, name, true);
}

void flush_texture_deletes() {
  for (uint32_t id : g_deferred) g_backend->destroy(id);
  g_deferred.clear();
  ++g_pool.flushes;
  return_to_pool();
  take_in_blanks();
  order_blanks();
  trim_idle_pool();
}

size_t live_texture_count() { return g_live; }

size_t free_pooled_texture_count() { return g_pool.free_count; }

}  // namespace vt
