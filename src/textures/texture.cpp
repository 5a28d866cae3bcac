#include "textures/texture.h"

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
  // The same for textures of their own waiting for a blank (previews): the
  // pool's limit bounds neither.
  std::map<Size, size_t> own_demand, own_ordered;
  bool blank_failed = false;  // the backend could not make one: no texture waits any more
};
Pool g_pool;

size_t count_of(const std::map<Size, size_t>& counts, Size size) {
  const auto it = counts.find(size);
  return it == counts.end() ? 0 : it->second;
}

// Takes one off the count of `size`; false when there is none.
bool count_off(std::map<Size, size_t>& counts, Size size) {
  const auto it = counts.find(size);
  if (it == counts.end()) return false;
  if (--it->second == 0) counts.erase(it);
  return true;
}

// Blanks made since the last look become free objects: those ordered for a
// texture of its own always, the others within the limit.
void take_in_blanks() {
  Pool& p = g_pool;
  if (p.ordered.empty() && p.own_ordered.empty()) return;
  std::vector<BlankTexture> made;
  g_backend->take_blanks(made);
  for (const BlankTexture& b : made) {
    const Size size{b.width, b.height};
    const bool own = count_off(p.own_ordered, size);
    if (!own) count_off(p.ordered, size);
    if (b.id == 0) {  // could not be made
      p.blank_failed = true;
      continue;
    }
    if (!own && p.objects >= kTexturePoolLimit) {
      g_backend->destroy(b.id);
      continue;
    }
    p.free[size].push_back({b.id, p.flushes});
    ++p.objects;
    ++p.free_count;
  }
}

size_t free_of(Size size) {
  const auto it = g_pool.free.find(size);
  return it == g_pool.free.end() ? 0 : it->second.size();
}

void order_blanks() {
  Pool& p = g_pool;
  for (const auto& [size, demand] : p.demand) {
    const size_t have = free_of(size) + count_of(p.ordered, size);
    size_t used = p.objects;
    for (const auto& [s, n] : p.ordered) used += n;
    const size_t room = kTexturePoolLimit > used ? kTexturePoolLimit - used : 0;
    const size_t count = std::min(2 * demand > have ? 2 * demand - have : 0, room);
    if (count > 0 && g_backend->order_blanks(size.first, size.second, count)) {
      p.ordered[size] += count;
    }
  }
  p.demand.clear();
  // One blank for each texture of its own still waiting.
  for (const auto& [size, waiting] : p.own_demand) {
    const size_t have = free_of(size) + count_of(p.own_ordered, size);
    if (waiting > have && g_backend->order_blanks(size.first, size.second, waiting - have))
      p.own_ordered[size] += waiting - have;
  }
  p.own_demand.clear();
}

// A free object of `size` out of the pool (the blanks made meanwhile looked at
// first when there is none), or 0.
uint32_t take_free(Size size) {
  Pool& p = g_pool;
  if (!p.free.count(size)) take_in_blanks();
  const auto it = p.free.find(size);
  if (it == p.free.end()) return 0;
  const uint32_t id = it->second.back().id;
  it->second.pop_back();
  if (it->second.empty()) p.free.erase(it);
  --p.free_count;
  return id;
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
  // A new backend delivers nothing of the old one's orders.
  g_pool.ordered.clear();
  g_pool.own_ordered.clear();
  g_pool.blank_failed = false;
}

TextureHandle upload_texture(const ColorImage& image, const std::string& name) {
  return make_handle(g_backend->create(image), image, name, false);
}

TextureHandle upload_pooled_texture(const ColorImage& image, const std::string& name) {
  Pool& p = g_pool;
  const Size size{image.width, image.height};
  ++p.demand[size];
  if (const uint32_t id = take_free(size)) {
    g_backend->update(id, image);
    return make_handle(id, image, name, true);
  }
  const uint32_t id = g_backend->create(image);
  if (id != 0) ++p.objects;
  return make_handle(id, image, name, true);
}

TextureHandle upload_texture_in_blank(const ColorImage& image, const std::string& name) {
  Pool& p = g_pool;
  const Size size{image.width, image.height};
  if (const uint32_t id = take_free(size)) {
    g_backend->update(id, image);
    --p.objects;  // leaves the pool for good
    return make_handle(id, image, name, false);
  }
  if (size.first != 0 && size.second != 0 && g_backend->makes_blanks() && !p.blank_failed) {
    ++p.own_demand[size];
    return nullptr;
  }
  return upload_texture(image, name);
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
