#include "imaging/raw_preview.h"

#include <cstring>

#include "imaging/tiff_reader.h"

namespace vt {

namespace {

constexpr uint32_t kMinStream = 8192;
constexpr uint32_t kQuickMinSide = 768;

bool is_sof(uint8_t b) {
  return b >= 0xC0 && b <= 0xCF && b != 0xC4 && b != 0xC8 && b != 0xCC;
}

// First i >= from with b[i] = FF and b[i + 1] = D9, or npos.
size_t find_end_marker(const uint8_t* b, size_t n, size_t from) {
  while (from + 1 < n) {
    const void* hit = std::memchr(b + from, 0xFF, n - 1 - from);
    if (!hit) return std::string_view::npos;
    const size_t i = size_t(static_cast<const uint8_t*>(hit) - b);
    if (b[i + 1] == 0xD9) return i;
    from = i + 1;
  }
  return std::string_view::npos;
}

// Marker walk of the stream b[0 .. j + 2): long side of its first frame header,
// or 0 when the stream is rejected.
uint32_t walk_markers(const uint8_t* b, size_t j) {
  size_t k = 2;
  for (;;) {
    const uint8_t m = b[k];
    if (m == 0xFF) {
      if (++k >= j + 2) return 0;
      continue;
    }
    if (m == 0xD8 || m == 0xD9 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      if (++k > j) return 0;
      continue;
    }
    if (m == 0xDA || k >= j) return 0;
    const size_t len = size_t(b[k + 1]) << 8 | b[k + 2];
    if (len < 2 || k + 1 + len > j + 2) return 0;
    if (is_sof(m) && len > 6) {
      const uint32_t h = uint32_t(b[k + 4]) << 8 | b[k + 5];
      const uint32_t w = uint32_t(b[k + 6]) << 8 | b[k + 7];
      return h > w ? h : w;
    }
    k += 1 + len;
    if (k > j) return 0;
  }
}

}  // namespace

std::vector<JpegCandidate> scan_embedded_jpegs(std::span<const uint8_t> bytes, uint64_t base) {
  std::vector<JpegCandidate> out;
  const uint8_t* b = bytes.data();
  const size_t n = bytes.size();
  size_t p = 0;
  while (p + 3 < n) {
    const void* hit = std::memchr(b + p, 0xFF, n - 3 - p);
    if (!hit) break;
    p = size_t(static_cast<const uint8_t*>(hit) - b);
    if (b[p + 1] != 0xD8 || b[p + 2] != 0xFF) {
      ++p;
      continue;
    }
    const size_t end_at = find_end_marker(b, n, p + 2);
    // No end marker after this start means none after any later start either:
    // stopping here gives the same result as trying every later byte, in linear time.
    if (end_at == std::string_view::npos) break;
    const size_t j = end_at - p;
    if (j + 2 >= kMinStream) {
      if (const uint32_t side = walk_markers(b + p, j))
        out.push_back({base + p, base + p + j + 2, side});
    }
    p += j + 2;
  }
  return out;
}

std::optional<size_t> choose_candidate(const std::vector<JpegCandidate>& c, bool full) {
  if (c.empty()) return std::nullopt;
  size_t largest = 0;
  for (size_t i = 1; i < c.size(); ++i) {
    if (full ? c[i].long_side >= c[largest].long_side : c[i].long_side > c[largest].long_side) largest = i;
  }
  if (full) return largest;
  std::optional<size_t> best;
  for (size_t i = 0; i < c.size(); ++i) {
    if (c[i].long_side >= kQuickMinSide && (!best || c[i].long_side < c[*best].long_side)) best = i;
  }
  return best ? best : std::optional<size_t>(largest);
}

bool candidates_suffice(const std::vector<JpegCandidate>& c, bool full) {
  if (full) return !c.empty();
  for (const auto& x : c)
    if (x.long_side >= kQuickMinSide) return true;
  return false;
}

std::optional<ByteRange> exif_thumbnail_range(const TiffData& exif, std::span<const uint8_t> bytes) {
  const TiffField* off = exif.find(TiffDir::Ifd1, 0x0201);
  const TiffField* len = exif.find(TiffDir::Ifd1, 0x0202);
  if (!off || !len || len->is(TiffType::Byte)) return std::nullopt;
  const auto o = off->uint_at(0);
  const auto l = len->uint_at(0);
  if (!o || !l || *l < 1024) return std::nullopt;
  const uint64_t start = *o, size = *l;
  if (start + size > bytes.size()) return std::nullopt;  // 32-bit values: no 64-bit overflow
  if (bytes[start] != 0xFF || bytes[start + 1] != 0xD8) return std::nullopt;
  return ByteRange{start, size};
}

}  // namespace vt
