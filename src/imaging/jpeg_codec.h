#pragma once
// JPEG decode and encode through TurboJPEG, one handle of each kind per thread.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/color_image.h"

namespace vt {

// Pixel budget of one decode, checked on the header, for the size after DCT
// scaling, before any allocation.
inline constexpr uint64_t kMaxDecodeBytes = uint64_t(512) << 20;  // width * height * 4

enum class JpegStrictness {
  AcceptWarnings,  // a damaged photo still shows what could be decoded
  RejectWarnings,  // our own cache files must decode cleanly
};

struct JpegDecode {
  PixelImage image;  // grey or RGB (CMYK and YCCK converted), possibly shrunk in the DCT domain
  uint32_t full_width = 0;
  uint32_t full_height = 0;
};

// Decodes at the smallest libjpeg scaling factor whose long side is still
// >= min_long_side (0: full size).
OrError<JpegDecode> decode_jpeg(const uint8_t* data, size_t size, uint32_t min_long_side,
                                JpegStrictness strictness);

// Baseline JPEG of 8-bit RGB pixels; `chroma_444` false gives 4:2:0.
OrError<std::vector<uint8_t>> encode_jpeg_rgb(const PixelImage& rgb, int quality, bool chroma_444);

}  // namespace vt
