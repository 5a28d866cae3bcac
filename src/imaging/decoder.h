#pragma once
// Turning a photo file into upright pixels: JPEG files directly, RAW files
// through their EXIF thumbnail (quick mode) or best embedded JPEG stream.
#include <cstdint>
#include <string>

#include "imaging/color_image.h"

namespace vt {

// Long-side targets of the two decoded sizes.
inline constexpr uint32_t kThumbnailSide = 384;
inline constexpr uint32_t kLoupeSide = 2400;

// A decode possibly made smaller in the DCT domain, with the size the full
// decode would have had (upright), from which final sizes are computed.
struct ScaledDecode {
  PixelImage image;
  uint32_t full_width = 0;
  uint32_t full_height = 0;
};

// Full-resolution upright image (quick: small RAW preview; full: the largest).
OrError<PixelImage> load_image(const std::string& path, bool full);

// As load_image, but the JPEG decode may shrink by a libjpeg scaling factor as
// long as the long side stays >= min_long_side (0: never shrink).
OrError<ScaledDecode> load_image_scaled(const std::string& path, bool full, uint32_t min_long_side);

// Full-mode image fitted into 2400 x 2400, as unmultiplied 8-bit RGBA. With
// `thumbnail`, the grid thumbnail is made from the same decode too (the full
// upright size fitted into 384): only a JPEG file's (decodes_as_jpeg), whose
// quick and full images are one; it stays empty for any other file.
OrError<ColorImage> load_loupe_image(const std::string& path, PixelImage* thumbnail = nullptr);

struct Size2 {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const Size2&) const = default;
};

// The size that fits (w, h) into box x box keeping the aspect; unchanged when
// the long side is already <= box. Ratio in double, rounding half away from zero.
Size2 fit_within(uint32_t w, uint32_t h, uint32_t box);

// Decode of a scaled load shrunk (triangle filter) to fit box x box, the size
// taken from the full upright size.
PixelImage fit_decoded(ScaledDecode d, uint32_t box);

}  // namespace vt
