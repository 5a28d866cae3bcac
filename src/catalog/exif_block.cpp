#include "catalog/exif_block.h"

#include <algorithm>
#include <cstring>

#include "imaging/file_reads.h"
#include "imaging/read_buffer.h"

namespace vt {

namespace {

bool is_tiff_header(const uint8_t* b, size_t n) {
  return n >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                    (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42));
}

bool is_application_segment(uint8_t marker) { return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE; }

// The TIFF bytes of the first APP1 "Exif\0\0" segment. Writers put EXIF among
// the application segments (APPn, COM) that open the file: the walk stops at
// the first other marker (tables, frame header, scan) and reads only the
// headers of the segments it passes over, and the EXIF payload.
std::optional<std::span<const uint8_t>> exif_segment(FilePages& pages) {
  static constexpr uint8_t kExifId[] = {'E', 'x', 'i', 'f', 0, 0};
  uint64_t k = 2;
  for (;;) {
    const uint8_t* h = pages.fetch(k, 4);
    if (!h || h[0] != 0xFF) return std::nullopt;
    if (h[1] == 0xFF) {  // fill byte
      ++k;
      continue;
    }
    if (!is_application_segment(h[1])) return std::nullopt;
    const uint64_t len = uint64_t(h[2]) << 8 | h[3];
    if (len < 2) return std::nullopt;
    if (h[1] == 0xE1 && len >= 2 + sizeof kExifId) {
      const uint8_t* id = pages.fetch(k + 4, sizeof kExifId);
      if (id && std::memcmp(id, kExifId, sizeof kExifId) == 0) {
        const uint64_t n = len - 2 - sizeof kExifId;
        const uint8_t* tiff = pages.fetch(k + 4 + sizeof kExifId, n);
        if (!tiff) return std::nullopt;  // cut short, or past the read limit
        return std::span<const uint8_t>(tiff, size_t(n));
      }
    }
    k += 2 + len;
  }
}

}  // namespace

std::optional<ExifBlock> read_exif_block(const std::string& path, ReadBuffer& buf) {
  File f;
  if (open_file(path, f)) return std::nullopt;
  FilePages pages(f, buf, size_t(std::min<uint64_t>(f.size, kExifReadLimit)));
  const uint8_t* soi = pages.fetch(0, 2);
  if (soi && soi[0] == 0xFF && soi[1] == 0xD8) {
    const auto payload = exif_segment(pages);
    if (!payload) return std::nullopt;
    return ExifBlock{ExifBlock::Kind::Tiff, *payload};
  }
  // The EXIF data of RAW files lies near their start, its offsets anywhere in the first MiB.
  const auto got = pages.fetch_all();
  if (!got) return std::nullopt;
  const size_t n = *got.value;
  return ExifBlock{is_tiff_header(buf.data(), n) ? ExifBlock::Kind::Tiff : ExifBlock::Kind::Other, {buf.data(), n}};
}

}  // namespace vt
