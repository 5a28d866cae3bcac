/*
 * Reads the EXIF orientation from parsed or raw TIFF bytes and makes an image upright by copying
 * each pixel to its place in a new buffer. tiff_orientation parses the bytes and passes the result
 * to exif_orientation; apply_orientation uses swaps_axes to size the result.
 */
#include "imaging/orientation.h"

#include <cstring>

#include "imaging/pixel_buffer.h"
#include "imaging/tiff_reader.h"

namespace vt {

std::optional<Orientation> exif_orientation(const TiffData& exif) {
  const TiffField* f = exif.find(TiffDir::Ifd0, 0x0112);
  if (!f) return std::nullopt;
  const auto v = f->uint_at(0);
  if (!v) return std::nullopt;
  // Only the low byte counts, so 0x0106 reads as 6, Rotate90, while 0 or 9 give none.
  const uint32_t low = *v & 0xFF;
  if (low < 1 || low > 8) return std::nullopt;
  return Orientation(low);
}

std::optional<Orientation> tiff_orientation(std::span<const uint8_t> tiff) {
  const auto parsed = TiffData::parse_tiff(tiff);
  if (!parsed) return std::nullopt;
  return exif_orientation(*parsed);
}

bool swaps_axes(Orientation o) { return uint8_t(o) >= 5; }

PixelImage apply_orientation(PixelImage img, Orientation o) {
  if (o == Orientation::Normal) return img;
  const uint32_t w = img.width, h = img.height, c = img.channels;
  PixelImage out{swaps_axes(o) ? h : w, swaps_axes(o) ? w : h, c, {}};
  // It has the same byte count as the source, and every pixel is written below, so none of the
  // zero fill is left.
  size_pixels(out.pixels, img.pixels.size());
  const uint32_t ow = out.width;
  // Each source pixel (x, y) lands at (dx, dy) of the upright picture.
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* src = img.pixels.data() + size_t(y) * w * c;
    for (uint32_t x = 0; x < w; ++x, src += c) {
      uint32_t dx, dy;
      switch (o) {
        case Orientation::MirrorHorizontal: dx = w - 1 - x; dy = y; break;
        case Orientation::Rotate180: dx = w - 1 - x; dy = h - 1 - y; break;
        case Orientation::MirrorVertical: dx = x; dy = h - 1 - y; break;
        case Orientation::Transpose: dx = y; dy = x; break;
        // Clockwise quarter turn: in a 4 × 2 source, (0, 0) lands at (1, 0), the top right of the
        // 2 × 4 result.
        case Orientation::Rotate90: dx = h - 1 - y; dy = x; break;
        case Orientation::Transverse: dx = h - 1 - y; dy = w - 1 - x; break;
        case Orientation::Rotate270: dx = y; dy = w - 1 - x; break;
        default: dx = x; dy = y; break;
      }
      std::memcpy(out.pixels.data() + (size_t(dy) * ow + dx) * c, src, c);
    }
  }
  return out;
}

}  // namespace vt
