#pragma once
// Bounds-checked reader of the EXIF/TIFF structure: II/MM byte order, magic 42,
// IFD0, IFD1 (thumbnail) and the EXIF IFD. Offsets are checked against the
// buffer, IFD chains are guarded against cycles and entry counts are capped;
// makernotes are not parsed. Never throws on bad input: parse gives none.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vt {

enum class TiffDir : uint8_t { Ifd0 = 0, Ifd1 = 1, Exif = 2 };

enum class TiffType : uint16_t {
  Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5,
  SByte = 6, Undefined = 7, SShort = 8, SLong = 9, SRational = 10, Float = 11, Double = 12,
};

struct TiffField {
  uint16_t tag = 0;
  uint16_t type = 0;   // TiffType value; unknown types keep their number
  uint32_t count = 0;  // number of values
  std::vector<uint8_t> data;  // the value bytes as stored (byte order below)
  bool big_endian = false;

  bool is(TiffType t) const { return type == uint16_t(t); }
  // i-th value of a BYTE, SHORT or LONG field (unsigned).
  std::optional<uint32_t> uint_at(size_t i) const;
  // ASCII bytes up to the first NUL.
  std::string ascii() const;
};

// Where TIFF bytes come from: a buffer, or a file read page by page where
// its directories lie. Offsets count from the TIFF header.
class TiffBytes {
 public:
  virtual ~TiffBytes() = default;
  // [at, at + len), or null when that lies outside or cannot be read.
  virtual const uint8_t* fetch(uint64_t at, uint64_t len) = 0;
};

class SpanBytes : public TiffBytes {
 public:
  explicit SpanBytes(std::span<const uint8_t> b) : b_(b) {}
  const uint8_t* fetch(uint64_t at, uint64_t len) override;

 private:
  std::span<const uint8_t> b_;
};

struct TiffHeader {
  bool big_endian = false;
  uint32_t ifd0 = 0;
};
// II/MM and the magic 42, with the first directory's offset.
std::optional<TiffHeader> read_tiff_header(TiffBytes& src);

// The directory at `off`, only the fields whose tag is in `tags` (all when
// empty); false when its header or entry table cannot be had. Fields whose
// values cannot be had are dropped. `next` receives the next directory's offset.
bool read_tiff_dir(TiffBytes& src, bool big_endian, uint32_t off, std::span<const uint16_t> tags,
                   std::vector<TiffField>& out, uint32_t& next);

class TiffData {
 public:
  // TIFF structure at the start of `bytes` (a TIFF-based RAW file).
  static std::optional<TiffData> parse_tiff(std::span<const uint8_t> bytes);
  // The same from any source, keeping only `tags` (all when empty; the EXIF
  // directory is followed only when its pointer 0x8769 is kept).
  static std::optional<TiffData> parse_tiff(TiffBytes& src, std::span<const uint16_t> tags);
  // TIFF at offset 0, or, for a JPEG (FF D8), the TIFF of its first APP1 "Exif\0\0".
  static std::optional<TiffData> parse(std::span<const uint8_t> bytes);

  const TiffField* find(TiffDir dir, uint16_t tag) const;
  const std::vector<TiffField>& fields(TiffDir dir) const { return dirs_[size_t(dir)]; }
  bool big_endian() const { return big_endian_; }

 private:
  std::vector<TiffField> dirs_[3];
  bool big_endian_ = false;
};

// A start-of-frame marker code: C0 to CF but C4 (Huffman tables), C8
// (reserved) and CC (arithmetic conditioning).
bool is_frame_header(uint8_t marker);

// Calls visit(marker, payload) for each marker segment of a JPEG stream from
// SOI up to and including its first start of scan, skipping fill bytes and
// markers without a length; stops when visit returns false, at EOI and at
// anything malformed.
using JpegSegmentVisitor = std::function<bool(uint8_t marker, std::span<const uint8_t> payload)>;
void for_each_jpeg_segment(std::span<const uint8_t> jpeg, const JpegSegmentVisitor& visit);

// The TIFF bytes of the first APP1 "Exif\0\0" segment of a JPEG stream
// (markers walked from SOI up to the first scan).
std::optional<std::span<const uint8_t>> jpeg_exif_payload(std::span<const uint8_t> jpeg);

}  // namespace vt
