#pragma once
// The exported copy of a photo: size rule and baseline JFIF encoding.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/color_image.h"

namespace vt {

// The export's quality until the user moves its slider; copy and move, which
// encode nothing, pass it too.
inline constexpr uint8_t kDefaultJpegQuality = 85;

// The size that fits width x height into long_edge x long_edge (0: unchanged;
// also unchanged when the image already fits). Ratio in double, sides rounded
// half away from zero, at least 1.
struct ExportSize {
  uint32_t width = 0;
  uint32_t height = 0;
};
ExportSize export_size(uint32_t width, uint32_t height, uint32_t long_edge);

// Baseline JFIF, 4:4:4, the standard tables scaled by `quality` (clamped to
// 1..100), no EXIF, no colour profile. Grey and RGBA input become RGB.
OrError<std::vector<uint8_t>> encode_export_jpeg(const PixelImage& image, int quality);

// Decodes the photo in full mode, shrinks it with Lanczos3 to export_size of
// its full upright size and encodes it.
OrError<std::vector<uint8_t>> export_photo(const std::string& path, uint32_t long_edge, int quality);

}  // namespace vt
