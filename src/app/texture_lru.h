#pragma once
// Least-recently-used cache of preview textures, and the develop textures.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "app/texture.h"
#include "imaging/adjust.h"

namespace vt {

struct TextureLru {
  struct Entry {
    TextureHandle texture;
    uint64_t stamp = 0;
  };
  std::unordered_map<std::string, Entry> entries;
  uint64_t clock = 0;
  size_t capacity = 24;

  bool contains(const std::string& path) const { return entries.count(path) != 0; }
};

struct DevelopTexture {
  AdjustParams params;
  TextureHandle texture;
};

}  // namespace vt
