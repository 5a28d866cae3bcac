#pragma once
// Separable resampling with precomputed weights: triangle for the thumbnails
// and the loupe, Lanczos3 for exported copies.
#include <cstdint>

#include "imaging/color_image.h"

namespace vt {

enum class ResizeFilter { Triangle, Lanczos3 };

// Any channel count; rows are processed in parallel on large images.
PixelImage resize_image(const PixelImage& src, uint32_t width, uint32_t height, ResizeFilter filter);

}  // namespace vt
