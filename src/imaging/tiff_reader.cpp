/*
 * Reads TIFF structure from a byte source: the header gives the byte order and the first
 * directory's offset, then up to three directories are read into TiffData's per-directory field
 * lists. parse recognises a JPEG by its FF D8 start, walks its marker segments to the first APP1
 * Exif payload, and parses those bytes as a TIFF. Every read goes through TiffBytes::fetch, so a
 * header, table or value outside the source comes back null, and then the directory fails or the
 * field is dropped. A set of visited offsets keeps the second directory and the EXIF directory
 * from re-reading one already read.
 */
#include "imaging/tiff_reader.h"

#include <algorithm>
#include <set>

namespace vt {

namespace {

// Entries beyond this count mark a directory as damaged: real IFDs hold a few
// hundred at most, and the cap bounds the work on hostile input.
constexpr uint32_t kMaxEntries = 4096;

// Bytes per value for TIFF types 1 to 12; zero for any other type makes read_tiff_dir skip the
// field.
size_t type_size(uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

// be true reads the first byte as the high one, as MM files store it; false reads it as the low
// one, as II files do.
uint16_t get16(const uint8_t* p, bool be) { return be ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]); }

uint32_t get32(const uint8_t* p, bool be) {
  return be ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
            : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// An empty tag list keeps every tag; otherwise a linear search of the list decides.
bool wanted(std::span<const uint16_t> tags, uint16_t tag) {
  return tags.empty() || std::find(tags.begin(), tags.end(), tag) != tags.end();
}

}  // namespace

std::optional<uint32_t> TiffField::uint_at(size_t i) const {
  const size_t ts = is(TiffType::Byte) ? 1 : is(TiffType::Short) ? 2 : is(TiffType::Long) ? 4 : 0;
  // The check against data.size() also covers a field whose count exceeds its stored bytes, e.g.
  // SHORT with count 3 and 4 data bytes: i = 2 needs 6 bytes, so it gives none.
  if (ts == 0 || i >= count || (i + 1) * ts > data.size()) return std::nullopt;
  return ts == 1 ? data[i] : ts == 2 ? get16(&data[i * 2], big_endian) : get32(&data[i * 4], big_endian);
}

std::string TiffField::ascii() const {
  std::string s(data.begin(), data.end());
  // Cut at the first NUL, which drops the stored terminator and any padding after it; with no NUL
  // every byte is kept.
  if (const size_t nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}

const uint8_t* SpanBytes::fetch(uint64_t at, uint64_t len) {
  // Checking len against size - at, not at + len against size, means a huge len cannot wrap
  // around; at is tested first, so the subtraction cannot underflow.
  if (at > b_.size() || len > b_.size() - at) return nullptr;
  return b_.data() + at;
}

std::optional<TiffHeader> read_tiff_header(TiffBytes& src) {
  const uint8_t* h = src.fetch(0, 8);
  if (!h) return std::nullopt;
  bool be;
  if (h[0] == 'I' && h[1] == 'I') {
    be = false;
  } else if (h[0] == 'M' && h[1] == 'M') {
    be = true;
  } else {
    return std::nullopt;
  }
  // The magic is read in the byte order just chosen, so both II and MM headers pass this test.
  if (get16(h + 2, be) != 42) return std::nullopt;
  return TiffHeader{be, get32(h + 4, be)};
}

bool read_tiff_dir(TiffBytes& src, bool be, uint32_t off, std::span<const uint16_t> tags, std::vector<TiffField>& out,
                   uint32_t& next) {
  const uint8_t* head = src.fetch(off, 2);
  if (!head) return false;
  const uint32_t n = get16(head, be);
  if (n > kMaxEntries) return false;
  // One fetch covers the n 12-byte entries and the 4-byte next offset after them; with n capped at
  // 4096 that is at most 49156 bytes, and the 64-bit sums keep off + 2 from wrapping.
  const uint8_t* table = src.fetch(uint64_t(off) + 2, uint64_t(n) * 12 + 4);
  if (!table) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = table + size_t(i) * 12;
    TiffField f;
    f.tag = get16(e, be);
    // Unwanted tags are skipped before the rest of the entry is decoded, so they cost no value
    // fetch.
    if (!wanted(tags, f.tag)) continue;
    f.type = get16(e + 2, be);
    f.count = get32(e + 4, be);
    f.big_endian = be;
    const size_t ts = type_size(f.type);
    if (ts == 0) continue;  // unknown type: its values cannot be sized
    const uint64_t len = uint64_t(ts) * f.count;
    // Up to four bytes of values sit in the entry's offset field itself; longer ones are fetched
    // at the stored offset. len is 64-bit, so count 0xFFFFFFFF times 8 cannot overflow, and fetch
    // then refuses it.
    const uint8_t* value = len <= 4 ? e + 8 : src.fetch(get32(e + 8, be), len);
    if (!value) continue;  // value outside the bytes: the field is dropped
    f.data.assign(value, value + len);
    out.push_back(std::move(f));
  }
  // These 4 bytes were part of the table fetch, so no further check is needed.
  next = get32(table + size_t(n) * 12, be);
  return true;
}

std::optional<TiffData> TiffData::parse_tiff(std::span<const uint8_t> bytes) {
  SpanBytes src(bytes);
  return parse_tiff(src, {});
}

std::optional<TiffData> TiffData::parse_tiff(TiffBytes& src, std::span<const uint16_t> tags) {
  const auto header = read_tiff_header(src);
  if (!header) return std::nullopt;
  const bool be = header->big_endian;
  TiffData t;
  t.big_endian_ = be;
  std::set<uint32_t> seen;  // a directory chain that loops back is cut there
  uint32_t next = 0;
  // IFD0's offset goes in first, so a next or EXIF pointer back to it is never followed.
  seen.insert(header->ifd0);
  // Only a failed IFD0 fails the parse; the two directories after it are cleared when they fail,
  // and the parse still succeeds.
  if (!read_tiff_dir(src, be, header->ifd0, tags, t.dirs_[0], next)) return std::nullopt;
  // The second directory comes only from IFD0's next pointer, and its own next is ignored, so the
  // chain stops at two.
  if (next != 0 && seen.insert(next).second) {
    uint32_t ignored = 0;
    if (!read_tiff_dir(src, be, next, tags, t.dirs_[1], ignored)) t.dirs_[1].clear();
  }
  if (const TiffField* p = t.find(TiffDir::Ifd0, 0x8769)) {
    // uint_at needs the pointer stored as BYTE, SHORT or LONG; any other type, or a zero count,
    // skips the EXIF directory.
    if (auto off = p->uint_at(0); off && seen.insert(*off).second) {
      uint32_t ignored = 0;
      if (!read_tiff_dir(src, be, *off, tags, t.dirs_[2], ignored)) t.dirs_[2].clear();
    }
  }
  return t;
}

std::optional<TiffData> TiffData::parse(std::span<const uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
    // A JPEG without an Exif APP1 gives none; it is not retried as a plain TIFF.
    if (auto payload = jpeg_exif_payload(bytes)) return parse_tiff(*payload);
    return std::nullopt;
  }
  return parse_tiff(bytes);
}

const TiffField* TiffData::find(TiffDir dir, uint16_t tag) const {
  // When a directory holds a tag twice, the first match wins.
  for (const TiffField& f : dirs_[size_t(dir)])
    if (f.tag == tag) return &f;
  return nullptr;
}

bool is_frame_header(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

void for_each_jpeg_segment(std::span<const uint8_t> j, const JpegSegmentVisitor& visit) {
  if (j.size() < 4 || j[0] != 0xFF || j[1] != 0xD8) return;
  size_t k = 2;
  // k + 4 keeps the marker and its two length bytes inside the buffer before they are read.
  while (k + 4 <= j.size()) {
    if (j[k] != 0xFF) return;
    const uint8_t m = j[k + 1];
    if (m == 0xFF) {  // fill byte
      ++k;
      continue;
    }
    // SOI, TEM and RST0 to RST7 carry no length, so only the two marker bytes are stepped over.
    if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      k += 2;
      continue;
    }
    if (m == 0xD9) return;
    const size_t len = size_t(j[k + 2]) << 8 | j[k + 3];
    // The length counts its own two bytes but not the marker, e.g. FF E1 00 10 gives a 14-byte
    // payload from k + 4 and the next marker at k + 18.
    if (len < 2 || k + 2 + len > j.size()) return;
    // The walk ends after visiting SOS, because entropy-coded data with no segment structure
    // follows it.
    if (!visit(m, j.subspan(k + 4, len - 2)) || m == 0xDA) return;
    k += 2 + len;
  }
}

std::optional<std::span<const uint8_t>> jpeg_exif_payload(std::span<const uint8_t> j) {
  std::optional<std::span<const uint8_t>> found;
  for_each_jpeg_segment(j, [&](uint8_t m, std::span<const uint8_t> p) {
    if (m == 0xE1 && p.size() >= 6 && p[0] == 'E' && p[1] == 'x' && p[2] == 'i' && p[3] == 'f' && p[4] == 0 &&
        p[5] == 0)
      found = p.subspan(6);
    // Returning false ends the walk at the first Exif match, or at SOS.
    return !found && m != 0xDA;
  });
  return found;
}

}  // namespace vt
