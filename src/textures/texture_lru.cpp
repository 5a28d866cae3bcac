/*
 * Recency is tracked with a counter: each get or insert advances the clock and stamps the entry it
 * touches.
 */
#include "textures/texture_lru.h"

namespace vt {

std::optional<TextureHandle> TextureLru::get(const std::string& path) {
  ++clock;
  auto it = entries.find(path);
  if (it == entries.end()) return std::nullopt;
  it->second.stamp = clock;
  return it->second.texture;
}

void TextureLru::insert(const std::string& path, TextureHandle texture) {
  ++clock;
  if (entries.size() >= capacity && !entries.empty()) {
    auto oldest = entries.begin();
    // A linear scan for the smallest stamp, which runs at capacity even when path is already
    // present.
    for (auto it = entries.begin(); it != entries.end(); ++it)
      if (it->second.stamp < oldest->second.stamp) oldest = it;
    entries.erase(oldest);
  }
  entries.insert_or_assign(path, LruEntry{std::move(texture), clock});
}

}  // namespace vt
