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
  std::map<Size, size_t> demand;   // blanks this frame's uploads asked for
  std::map<Size, size_t> ordered;  // blanks ordered and not yet taken in; no zero counts
  bool blank_failed = false;       // the backend could not make one: no upload waits any more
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
    if (b.id == 0) {  // could not be made
      p.blank_failed = true;
      continue;
    }
    if (p.objects >= kTexturePoolLimit) {
      g_backend->destroy(b.id);
      continue;
    }
    p.free[size].push_back({b.id, p.flushes});
    ++p.objects;
    ++p.free_count;
  }
}

// Objects that may still be ordered: the limit less those in use, free or on order.
size_t room_left() {
  const Pool& p = g_pool;
  size_t used = p.objects;
  for (const auto& [s, n] : p.ordered) used += n;
  return kTexturePoolLimit > used ? kTexturePoolLimit - used : 0;
}

void order_blanks() {
  Pool& p = g_pool;
  for (const auto& [size, demand] : p.demand) {
    const auto free_it = p.free.find(size);
    const auto ordered_it = p.ordered.find(size);
    const size_t have = (free_it == p.free.end() ? 0 : free_it->second.size()) +
                        (ordered_it == p.ordered.end() ? 0 : ordered_it->second);
    const size_t count = std::min(demand > have ? demand - have : 0, room_left());
    if (count > 0 && g_backend->order_blanks(size.first, size.second, count)) {
      p.ordered[size] += count;
    }
  }
  p.demand.clear();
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

// Whether a blank of `size` is on order, or will be after this frame.
bool blank_to_come(Size size) {
  const Pool& p = g_pool;
  return size.first != 0 && size.second != 0 && g_backend->makes_blanks() && !p.blank_failed &&
         (p.ordered.count(size) != 0 || room_left() > 0);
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

// A pooled upload asks for twice its object (the frames after it will want as
// many) and makes one at once when none is free; the other kind waits for one
// while it can come.
TextureHandle upload_from_pool(const ColorImage& image, const std::string& name, bool pooled) {
  Pool& p = g_pool;
  const Size size{image.width, image.height};
  p.demand[size] += pooled ? 2 : 1;
  if (const uint32_t id = take_free(size)) {
    g_backend->update(id, image);
    if (!pooled) --p.objects;  // leaves the pool for good
    return make_handle(id, image, name, pooled);
  }
  if (!pooled && blank_to_come(size)) return nullptr;
  const uint32_t id = g_backend->create(image);
  if (id != 0 && pooled) ++p.objects;
  return make_handle(id, image, name, pooled);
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
  g_pool.blank_failed = false;
}

TextureHandle upload_texture(const ColorImage& image, const std::string& name) {
  return make_handle(g_backend->create(image), image, name, false);
}

TextureHandle upload_pooled_texture(const ColorImage& image, const std::string& name) {
  return upload_from_pool(image, name, true);
}

TextureHandle upload_texture_in_blank(const ColorImage& image, const std::string& name) {
  return upload_from_pool(image, name, false);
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
