#include "imaging/raw_preview.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "imaging/tiff_reader.h"

namespace vt {

namespace {

constexpr uint32_t kQuickMinSide = 768;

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

bool is_standalone(uint8_t m) { return m == 0xD8 || m == 0xD9 || m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

// What the marker walk makes of the stream starting at s[0] (FF D8 FF).
struct StreamWalk {
  uint32_t long_side = 0;  // 0: rejected
  size_t end = 0;          // just past the stream's FF D9, relative to its start
};

// Walks the markers of the stream at s[0 .. n) whose first FF D9 is at j. The
// end marker is the first FF D9 after the segments the walk passes over, so an
// end marker inside a segment (the EXIF thumbnail a camera nests in APP1)
// belongs to that segment, not to the stream. Up to the frame header the walk
// is strict; after it, it goes on over whole segments up to the start of scan
// and stops quietly at anything else, unless the end has moved.
StreamWalk walk_markers(const uint8_t* s, size_t n, size_t j) {
  const size_t first_end = j;
  StreamWalk w;
  size_t k = 2;
  // A segment ending at seg_end that holds the end marker (or its FF): the end
  // moves to the next FF D9 after the segment, when there is one.
  const auto pass_over = [&](size_t seg_end) {
    if (seg_end <= j) return true;
    if (seg_end > n) return false;
    const size_t next = find_end_marker(s, n, seg_end);
    if (next == std::string_view::npos) return false;
    j = next;
    return true;
  };
  for (;;) {  // before the frame header
    const uint8_t m = s[k];
    if (m == 0xFF) {
      if (++k >= j + 2) return w;
      continue;
    }
    if (is_standalone(m)) {
      if (++k > j) return w;
      continue;
    }
    if (m == 0xDA || k >= j) return w;
    const size_t len = size_t(s[k + 1]) << 8 | s[k + 2];
    if (len < 2 || !pass_over(k + 1 + len)) return w;
    if (is_frame_header(m) && len > 6) {
      const uint32_t h = uint32_t(s[k + 4]) << 8 | s[k + 5];
      const uint32_t wd = uint32_t(s[k + 6]) << 8 | s[k + 7];
      w.long_side = h > wd ? h : wd;
      k += 1 + len;
      break;
    }
    k += 1 + len;
    if (k > j) return w;
  }
  // Tables between the frame header and the scan.
  bool scan = false;
  while (k + 3 < j && s[k] == 0xFF) {
    while (k + 3 < j && s[k + 1] == 0xFF) ++k;
    const uint8_t m = s[k + 1];
    if (m == 0xDA) scan = true;
    if (scan || m == 0x00 || is_standalone(m)) break;
    const size_t len = size_t(s[k + 2]) << 8 | s[k + 3];
    if (len < 2 || !pass_over(k + 2 + len)) break;
    k += 2 + len;
  }
  // A stream that reaches past its first FF D9 must show a well-formed header
  // up to its scan: a false match in compressed data seldom does, and must not
  // swallow the real previews after it.
  if (j != first_end && !scan) return StreamWalk{};
  w.end = j + 2;
  return w;
}

}  // namespace

std::vector<JpegCandidate> scan_embedded_jpegs(std::span<const uint8_t> bytes, uint64_t base) {
  std::vector<JpegCandidate> out;
  const uint8_t* b = bytes.data();
  // Nothing after the last FF D9 can belong to a complete stream: cutting the
  // buffer there keeps every end-marker search from running to the buffer's
  // end again and again.
  size_t n = 0;
  for (size_t i = bytes.size(); n == 0;) {  // FF searched in b[0 .. i - 1)
    if (i < 2) return out;
    const void* ff = ::memrchr(b, 0xFF, i - 1);
    if (!ff) return out;
    const size_t at = size_t(static_cast<const uint8_t*>(ff) - b);
    if (b[at + 1] == 0xD9) n = at + 2;
    i = at + 1;
  }
  size_t p = 0;
  while (p + 3 < n) {
    const void* hit = std::memchr(b + p, 0xFF, n - 3 - p);
    if (!hit) break;
    p = size_t(static_cast<const uint8_t*>(hit) - b);
    if (b[p + 1] != 0xD8 || b[p + 2] != 0xFF) {
      ++p;
      continue;
    }
    const size_t first_end = find_end_marker(b, n, p + 2);
    if (first_end == std::string_view::npos) break;
    const StreamWalk w = walk_markers(b + p, n - p, first_end - p);
    // A rejected stream ends at its first FF D9, where scanning resumes.
    if (!w.long_side) {
      p = first_end + 2;
      continue;
    }
    if (w.end >= kMinEmbeddedStream) out.push_back({base + p, base + p + w.end, w.long_side});
    p += w.end;
  }
  return out;
}

std::vector<size_t> rank_candidates(const std::vector<JpegCandidate>& c, bool full) {
  std::vector<size_t> order(c.size());
  for (size_t i = 0; i < c.size(); ++i) order[i] = full ? c.size() - 1 - i : i;
  // Quick: every preview that reaches the minimum, smallest first, then the
  // smaller ones, largest first. Full: largest first. Ties keep the order
  // above: file order (quick), reverse file order (full).
  const auto before = [&](size_t a, size_t b) {
    const uint32_t x = c[a].long_side, y = c[b].long_side;
    if (full) return x > y;
    const bool xa = x >= kQuickMinSide, ya = y >= kQuickMinSide;
    if (xa != ya) return xa;
    return xa ? x < y : x > y;
  };
  std::stable_sort(order.begin(), order.end(), before);
  return order;
}

bool candidates_suffice(const std::vector<JpegCandidate>& c, bool full) {
  if (full) return !c.empty();
  for (const auto& x : c)
    if (x.long_side >= kQuickMinSide) return true;
  return false;
}

std::optional<ByteRange> exif_thumbnail_range(const TiffData& exif, TiffBytes& bytes, uint64_t size) {
  const TiffField* off = exif.find(TiffDir::Ifd1, 0x0201);
  const TiffField* len = exif.find(TiffDir::Ifd1, 0x0202);
  if (!off || !len || len->is(TiffType::Byte)) return std::nullopt;
  const auto o = off->uint_at(0);
  const auto l = len->uint_at(0);
  if (!o || !l || *l < 1024) return std::nullopt;
  const uint64_t start = *o, length = *l;
  if (start + length > size) return std::nullopt;  // 32-bit values: no 64-bit overflow
  const uint8_t* soi = bytes.fetch(start, 2);
  if (!soi || soi[0] != 0xFF || soi[1] != 0xD8) return std::nullopt;
  return ByteRange{start, length};
}

namespace {

constexpr uint16_t kPreviewTags[] = {0x0100, 0x0101, 0x0111, 0x0117, 0x014A, 0x0201, 0x0202, 0x8769};
constexpr uint16_t kImageSizeTags[] = {0x0100, 0x0101};  // of a directory
constexpr uint16_t kPixelSizeTags[] = {0xA002, 0xA003};  // of the EXIF one
// Bounds on a hostile directory layout.
constexpr size_t kMaxChain = 16;
constexpr size_t kMaxSubDirs = 16;

std::optional<uint32_t> single_value(const std::vector<TiffField>& dir, uint16_t tag) {
  for (const TiffField& f : dir)
    if (f.tag == tag) return f.count == 1 ? f.uint_at(0) : std::nullopt;
  return std::nullopt;
}

// The stream a directory points at: its JPEG interchange pair, else its one strip.
std::optional<ByteRange> pointed_stream(const std::vector<TiffField>& dir) {
  for (const auto [o, l] : {std::pair<uint16_t, uint16_t>{0x0201, 0x0202}, {0x0111, 0x0117}}) {
    const auto off = single_value(dir, o), len = single_value(dir, l);
    if (off && len) return ByteRange{*off, *len};
  }
  return std::nullopt;
}

}  // namespace

TiffPreviews tiff_previews(TiffBytes& bytes) {
  TiffPreviews out;
  const auto header = read_tiff_header(bytes);
  if (!header) return out;
  std::set<uint32_t> seen;
  std::vector<uint32_t> sub_dirs;
  std::optional<uint32_t> exif_dir;
  const auto record_sizes = [&](const std::vector<TiffField>& dir, std::span<const uint16_t> tags) {
    for (const uint16_t tag : tags)
      out.largest_recorded_side = std::max(out.largest_recorded_side, single_value(dir, tag).value_or(0));
  };
  const auto visit = [&](uint32_t off, uint32_t& next) {
    next = 0;
    std::vector<TiffField> dir;
    if (!seen.insert(off).second || !read_tiff_dir(bytes, header->big_endian, off, kPreviewTags, dir, next)) return;
    if (const auto r = pointed_stream(dir)) out.streams.push_back(*r);
    record_sizes(dir, kImageSizeTags);
    if (!exif_dir) exif_dir = single_value(dir, 0x8769);
    for (const TiffField& f : dir) {
      if (f.tag != 0x014A || !f.is(TiffType::Long) || !sub_dirs.empty()) continue;
      for (uint32_t i = 0; i < f.count && i < kMaxSubDirs; ++i) sub_dirs.push_back(*f.uint_at(i));
    }
  };
  uint32_t off = header->ifd0;
  for (size_t i = 0; i < kMaxChain && off != 0; ++i) visit(off, off);
  for (const uint32_t d : sub_dirs) {
    uint32_t ignored = 0;
    visit(d, ignored);
  }
  std::vector<TiffField> exif;
  uint32_t ignored = 0;
  if (exif_dir && read_tiff_dir(bytes, header->big_endian, *exif_dir, kPixelSizeTags, exif, ignored))
    record_sizes(exif, kPixelSizeTags);
  std::sort(out.streams.begin(), out.streams.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
  return out;
}

}  // namespace vt
