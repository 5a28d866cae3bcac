#pragma once
// The image sent to the AI server: shrunk by nearest neighbour so that its long
// side does not pass `side`, alpha dropped, baseline JPEG at quality 85, Base64.
#include <cstdint>
#include <string>

#include "imaging/color_image.h"

namespace vt {

inline constexpr int kAiJpegQuality = 85;

struct AiImageSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const AiImageSize&) const = default;
};

// The size sent: scale min(side / long side, 1) in single precision, products
// truncated; unchanged when the scale is at least 0.99.
AiImageSize ai_image_size(uint32_t width, uint32_t height, uint32_t side);

// Base64 text of the JPEG; empty when nothing can be encoded (a zero side).
std::string encode_ai_image(const ColorImage& image, uint32_t side);

}  // namespace vt
