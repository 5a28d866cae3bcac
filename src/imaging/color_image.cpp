/*
 * Converts decoded pictures between channel layouts: grey, RGB, RGBA and a JPEG decoder's CMYK to
 * RGBA or RGB, plus premultiplying alpha in place.
 */
#include "imaging/color_image.h"

#include "imaging/pixel_buffer.h"

namespace vt {

ColorImage to_rgba(const PixelImage& img) {
  ColorImage out;
  out.width = img.width;
  out.height = img.height;
  // The product is taken in size_t, so width times height cannot wrap as 32-bit values.
  const size_t n = size_t(img.width) * img.height;
  if (img.channels == 4) {
    // Four channels are copied as they are, still unmultiplied.
    out.rgba = img.pixels;
    return out;
  }
  size_pixels(out.rgba, n * 4);
  const uint8_t* s = img.pixels.data();
  uint8_t* d = out.rgba.data();
  if (img.channels == 3) {
    for (size_t i = 0; i < n; ++i, s += 3, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = 255;
    }
  } else {
    // Any count other than 3 or 4 is read as grey: the first sample of each pixel, stepping by the
    // count.
    for (size_t i = 0; i < n; ++i, s += img.channels, d += 4) {
      d[0] = d[1] = d[2] = s[0];
      d[3] = 255;
    }
  }
  return out;
}

PixelImage to_rgb(const PixelImage& img) {
  if (img.channels == 3) return img;
  PixelImage out{img.width, img.height, 3, {}};
  const size_t n = size_t(img.width) * img.height;
  size_pixels(out.pixels, n * 3);
  const uint8_t* s = img.pixels.data();
  uint8_t* d = out.pixels.data();
  for (size_t i = 0; i < n; ++i, s += img.channels, d += 3) {
    // Four-channel sources lose their alpha here.
    if (img.channels >= 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    } else {
      d[0] = d[1] = d[2] = s[0];
    }
  }
  return out;
}

void cmyk_to_rgb(PixelImage& img) {
  const size_t n = size_t(img.width) * img.height;
  uint8_t* p = img.pixels.data();
  // In place: pixel i is written at 3i, behind the read position 4i.
  for (size_t i = 0; i < n; ++i) {
    // k holds 255 - black. Example: sample 200, k 128 gives (25600 + 127) / 255 = 100.
    const unsigned k = p[i * 4 + 3];
    for (size_t c = 0; c < 3; ++c) p[i * 3 + c] = uint8_t((p[i * 4 + c] * k + 127) / 255);
  }
  img.channels = 3;
  // Shrinking happens only after the loop, since the loop reads the 4-channel bytes.
  img.pixels.resize(n * 3);
}

void premultiply_alpha(ColorImage& img) {
  for (size_t i = 3; i < img.rgba.size(); i += 4) {
    const unsigned a = img.rgba[i];
    // Opaque pixels are skipped because multiplying by 255/255 changes nothing. Alpha 0 turns the
    // colour to 0.
    if (a == 255) continue;
    // Example: colour 200 with alpha 128 gives (25600 + 127) / 255 = 100.
    for (size_t c = i - 3; c < i; ++c) img.rgba[c] = uint8_t((img.rgba[c] * a + 127) / 255);
  }
}

}  // namespace vt
