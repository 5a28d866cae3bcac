#pragma once
// Finding the JPEG previews a camera embedded in a RAW file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vt {

class TiffData;
class TiffBytes;

// Streams shorter than this are never candidates.
inline constexpr uint32_t kMinEmbeddedStream = 8192;

struct JpegCandidate {
  uint64_t start = 0;      // offset of FF D8
  uint64_t end = 0;        // just past FF D9
  uint32_t long_side = 0;  // larger of the frame header's height and width
  bool operator==(const JpegCandidate&) const = default;
};

// Complete JPEG streams (>= 8192 bytes, frame header before the scan) in file
// order; `base` is added to every offset. A stream ends at the first FF D9
// after the segments its header walk passes over, so a thumbnail nested in an
// APP segment stays inside its preview. One forward pass.
std::vector<JpegCandidate> scan_embedded_jpegs(std::span<const uint8_t> bytes, uint64_t base);

// Indexes of the candidates in the order they are tried. Quick: the smallest
// long side >= 768 first (first among equals), else the largest (first among
// equals); full: the largest, last among equals. The rest follow by the same
// preference, so a stream that fails to decode gives way to the next.
std::vector<size_t> rank_candidates(const std::vector<JpegCandidate>& c, bool full);

// Whether a candidate list is enough without reading the rest of the file.
bool candidates_suffice(const std::vector<JpegCandidate>& c, bool full);

struct ByteRange {
  uint64_t offset = 0;
  uint64_t length = 0;
  bool operator==(const ByteRange&) const = default;
};

// The IFD1 JPEG thumbnail [offset, offset + length) when it is usable within
// the first `size` bytes (length >= 1024, in bounds, starts with FF D8).
std::optional<ByteRange> exif_thumbnail_range(const TiffData& exif, TiffBytes& bytes, uint64_t size);

struct TiffPreviews {
  std::vector<ByteRange> streams;  // in file order
  // The largest width or height the directories record (ImageWidth and
  // ImageLength of any of them, the EXIF pixel size); 0 when none does.
  uint32_t largest_recorded_side = 0;
};

// The streams the TIFF directories point at (a JPEG interchange pair, or a
// single strip), from IFD0, the directories chained after it and the
// SubIFDs of the first that has them, and the picture sizes they record.
// Reads only those directories and the EXIF one; says nothing of what the
// streams hold.
TiffPreviews tiff_previews(TiffBytes& bytes);

}  // namespace vt
