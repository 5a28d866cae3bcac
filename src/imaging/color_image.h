#pragma once
// The in-memory picture every thumbnail, preview and developed image travels in:
// 8-bit RGBA rows (premultiplied; the loaders' pictures are opaque).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt {

struct ColorImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4
};

using SharedImage = std::shared_ptr<const ColorImage>;

// A decoded picture in the pixel layout the decoder produced: 1 (grey),
// 3 (RGB) or 4 (RGBA) interleaved 8-bit channels, rows top to bottom.
struct PixelImage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 3;
  std::vector<uint8_t> pixels;  // width * height * channels
};

// A value or the text of the failure that prevented it.
template <class T>
struct OrError {
  std::optional<T> value;
  std::string error;

  static OrError ok(T v) { return OrError{std::move(v), {}}; }
  static OrError fail(std::string text) { return OrError{std::nullopt, std::move(text)}; }
  explicit operator bool() const { return value.has_value(); }
};

// Unmultiplied 8-bit RGBA (alpha 255 for grey and RGB sources).
ColorImage to_rgba(const PixelImage& img);
// 8-bit RGB (alpha dropped, grey replicated).
PixelImage to_rgb(const PixelImage& img);
// 4-channel CMYK from a JPEG decoder to RGB in place, without colour
// management: each channel is (1 - ink) * (1 - black). The samples hold
// 255 - ink, the convention of the Adobe applications (which mark their files
// with an APP14 segment) that every JPEG decoder follows for CMYK and YCCK,
// with or without that segment.
void cmyk_to_rgb(PixelImage& img);
// Unmultiplied RGBA to premultiplied in place (c·a/255 rounded); opaque pixels are unchanged.
void premultiply_alpha(ColorImage& img);

}  // namespace vt
