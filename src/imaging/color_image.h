#pragma once
// The in-memory picture every thumbnail, preview and developed image travels in:
// 8-bit RGBA rows (premultiplied; the loaders' pictures are opaque).
#include <cstdint>
#include <memory>
#include <vector>

namespace vt {

struct ColorImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4
};

using SharedImage = std::shared_ptr<const ColorImage>;

}  // namespace vt
