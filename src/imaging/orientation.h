#pragma once
// The eight EXIF orientations and the transforms that make an image upright.
#include <cstdint>
#include <optional>
#include <span>

#include "imaging/color_image.h"

namespace vt {

class TiffData;

enum class Orientation : uint8_t {
  Normal = 1,
  MirrorHorizontal = 2,
  Rotate180 = 3,
  MirrorVertical = 4,
  Transpose = 5,
  Rotate90 = 6,  // clockwise
  Transverse = 7,
  Rotate270 = 8,  // clockwise (90 counter-clockwise)
};

// Orientation tag (0x0112) of IFD0: BYTE/SHORT/LONG, >= 1 value, low 8 bits
// of the first value; 1..8 map to a transform, anything else is none.
std::optional<Orientation> exif_orientation(const TiffData& exif);

// Orientation recorded in TIFF-structured EXIF bytes (a JPEG's APP1 block
// after its "Exif\0\0"); none when absent or the bytes cannot be parsed.
std::optional<Orientation> tiff_orientation(std::span<const uint8_t> tiff);

PixelImage apply_orientation(PixelImage img, Orientation o);

// Width and height after the transform (5..8 swap them).
bool swaps_axes(Orientation o);

}  // namespace vt
