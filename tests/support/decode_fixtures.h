#pragma once
// Test pictures and files built on the spot: JPEG streams from TurboJPEG, EXIF
// blocks and TIFF-structured RAW-like files written byte by byte.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace fx {

using Bytes = std::vector<uint8_t>;

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kRed{220, 30, 30}, kGreen{30, 200, 40}, kBlue{30, 40, 220}, kWhite{250, 250, 250};

// Solid colour, 4:4:4 at the given quality.
Bytes jpeg_solid(int w, int h, Rgb c, int quality = 90);
// Four solid quadrants (top-left, top-right, bottom-left, bottom-right).
Bytes jpeg_quadrants(int w, int h, Rgb tl, Rgb tr, Rgb bl, Rgb br);
// Camera-like noisy content (gradients plus grain), 4:2:0.
Bytes jpeg_noisy(int w, int h, uint32_t seed, int quality);
// The same scene with grain of `grain` levels (16 above): finer detail, bigger files.
Bytes jpeg_grainy(int w, int h, uint32_t seed, int quality, int grain);
// A scene with detail at every scale, as photos have: fractal plasma, RGB.
std::vector<uint8_t> plasma_scene(int w, int h, uint32_t seed);
// An RGB scene with per-pixel grain of `grain` levels, 4:2:0.
Bytes jpeg_with_grain(const std::vector<uint8_t>& scene, int w, int h, uint32_t seed, int quality, int grain);

// Ink amounts of a CMYK picture, 0 = none.
struct Ink {
  uint8_t c, m, y, k;
};
// A YCCK JPEG (TurboJPEG's form of CMYK, with Adobe's APP14 segment) of four
// solid quadrants, the samples stored inverted (255 - ink) as Adobe does.
Bytes jpeg_ycck_quadrants(int w, int h, const std::array<Ink, 4>& inks);
// A baseline 4:2:0 JPEG of w x h mid-grey pixels (multiples of 16), built
// MCU by MCU without ever holding the pixels: 4 bytes per 16 x 16 block.
Bytes jpeg_grey_panorama(uint16_t w, uint16_t h);

// COM segments inserted after SOI so the stream is exactly `total` bytes.
Bytes pad_to(Bytes jpeg, size_t total);
// Inserts a marker segment (marker byte, payload) right after SOI.
Bytes insert_segment(Bytes jpeg, uint8_t marker, const Bytes& payload);

// A JPEG carrying `thumb` as its EXIF thumbnail (APP1 "Exif", IFD1 pointer),
// as cameras write the previews they embed in RAW files.
Bytes with_exif_thumbnail(Bytes jpeg, const Bytes& thumb);
// The stream with its baseline frame header turned into a lossless one (C3),
// which the scanner accepts and the decoder refuses, as raw data in a CR2 or DNG.
Bytes as_lossless(Bytes jpeg);
// A false match in compressed raw data: SOI, a frame header of w x h, then
// `len` bytes in all of noise without FF, then EOI.
Bytes false_match(uint16_t w, uint16_t h, size_t len, uint32_t seed);

// TIFF structure writer: little- or big-endian, IFD0, optional IFD1.
struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  Bytes value;  // in the file's byte order; > 4 bytes go to a data area
};
Entry short_entry(uint16_t tag, uint16_t v, bool be = false);
Entry long_entry(uint16_t tag, uint32_t v, bool be = false);
Entry byte_entry(uint16_t tag, uint8_t v);

struct TiffSpec {
  bool big_endian = false;
  std::vector<Entry> ifd0;
  std::optional<std::vector<Entry>> ifd1;
};
Bytes tiff(const TiffSpec& s);

// APP1 "Exif\0\0" payload holding IFD0 with one Orientation field.
Bytes exif_orientation_payload(uint32_t value, bool big_endian, uint16_t type = 3);
Bytes with_orientation(Bytes jpeg, uint32_t value, bool big_endian = false, uint16_t type = 3);

// A RAF-like file: a magic text instead of a TIFF header, the JPEG's offset
// and length at byte 84 (big-endian), the JPEG at 160, raw data after it.
Bytes raf_like(const Bytes& jpeg, size_t raw_data_len);

// A RAW-like file: a TIFF header (IFD0 orientation, IFD1 thumbnail pointer)
// followed by blobs at absolute offsets, zero-filled to at least `size`.
struct RawSpec {
  std::optional<uint16_t> orientation;
  std::optional<std::pair<uint32_t, uint32_t>> thumb;  // offset, length in IFD1
  std::vector<std::pair<uint64_t, Bytes>> blobs;
  uint64_t size = 0;
};
Bytes raw_file(const RawSpec& s);

void write_file(const std::string& path, const Bytes& b);
Bytes read_file(const std::string& path);

using vt::test::TempDir;

}  // namespace fx
