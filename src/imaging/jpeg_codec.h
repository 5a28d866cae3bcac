#pragma once
// JPEG decode through libjpeg, from memory or streamed from an open file;
// encode through TurboJPEG, one handle per thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/color_image.h"
#include "imaging/orientation.h"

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
  std::optional<Orientation> own_orientation;  // from the stream's own EXIF block
};

// Decodes at the smallest libjpeg scaling factor whose long side is still
// >= min_long_side (0: full size).
OrError<JpegDecode> decode_jpeg(const uint8_t* data, size_t size, uint32_t min_long_side,
                                JpegStrictness strictness);

// The same from the first `limit` bytes of an open file, read in chunks as
// the decoder asks for them: a file's bytes pass through the cache once, its
// reads overlap the decode, and nothing after the stream's end is read. A
// read error fails the decode with its text; an early end of file is a
// truncated stream.
OrError<JpegDecode> decode_jpeg_file(int fd, uint64_t limit, uint32_t min_long_side, JpegStrictness strictness);

// Baseline JPEG of 8-bit RGB pixels; `chroma_444` false gives 4:2:0.
OrError<std::vector<uint8_t>> encode_jpeg_rgb(const PixelImage& rgb, int quality, bool chroma_444);

}  // namespace vt
