#pragma once
// Least-recently-used cache of preview textures ("preview::…"), and the record
// that keeps a developed texture with the settings it was made with.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "textures/texture.h"
#include "develop/adjust.h"

namespace vt {

struct LruEntry {
  TextureHandle texture;
  uint64_t stamp = 0;  // clock value when inserted or last read
};

struct TextureLru {
  std::unordered_map<std::string, LruEntry> entries;
  uint64_t clock = 0;
  size_t capacity = 24;

  // Presence test; does not count as a use.
  bool contains(const std::string& path) const { return entries.count(path) != 0; }
  // Advances the clock on every call; a hit becomes the most recently used.
  std::optional<TextureHandle> get(const std::string& path);
  // When full, evicts the least recently used entry first (even when `path`
  // is already present), then inserts or replaces `path`.
  void insert(const std::string& path, TextureHandle texture);
};

struct DevelopTexture {
  AdjustParams params;
  TextureHandle texture;
};

}  // namespace vt
