#include "imaging/tiff_reader.h"

#include <set>

namespace vt {

namespace {

// Entries beyond this count mark a directory as damaged: real IFDs hold a few
// hundred at most, and the cap bounds the work on hostile input.
constexpr uint32_t kMaxEntries = 4096;

size_t type_size(uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

struct Reader {
  std::span<const uint8_t> b;
  bool be;
  uint16_t u16(size_t at) const {
    return be ? uint16_t(b[at] << 8 | b[at + 1]) : uint16_t(b[at + 1] << 8 | b[at]);
  }
  uint32_t u32(size_t at) const {
    return be ? uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]
              : uint32_t(b[at + 3]) << 24 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 1]) << 8 | b[at];
  }
  bool fits(uint64_t at, uint64_t len) const { return at <= b.size() && len <= b.size() - at; }

  // Reads the directory at `off`; false when its header or entry table lies
  // outside the buffer. `next` receives the following directory's offset.
  bool read_dir(uint32_t off, std::vector<TiffField>& out, uint32_t& next) const {
    if (!fits(off, 2)) return false;
    const uint32_t n = u16(off);
    if (n > kMaxEntries || !fits(uint64_t(off) + 2, uint64_t(n) * 12 + 4)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      const size_t e = size_t(off) + 2 + size_t(i) * 12;
      TiffField f;
      f.tag = u16(e);
      f.type = u16(e + 2);
      f.count = u32(e + 4);
      f.big_endian = be;
      const size_t ts = type_size(f.type);
      if (ts == 0) continue;  // unknown type: its values cannot be sized
      const uint64_t len = uint64_t(ts) * f.count;
      uint64_t at = e + 8;
      if (len > 4) at = u32(e + 8);
      if (!fits(at, len)) continue;  // value outside the buffer: the field is dropped
      f.data.assign(b.begin() + at, b.begin() + at + len);
      out.push_back(std::move(f));
    }
    next = u32(size_t(off) + 2 + size_t(n) * 12);
    return true;
  }
};

}  // namespace

std::optional<uint32_t> TiffField::uint_at(size_t i) const {
  const size_t ts = is(TiffType::Byte) ? 1 : is(TiffType::Short) ? 2 : is(TiffType::Long) ? 4 : 0;
  if (ts == 0 || i >= count || (i + 1) * ts > data.size()) return std::nullopt;
  Reader r{data, big_endian};
  return ts == 1 ? data[i] : ts == 2 ? r.u16(i * 2) : r.u32(i * 4);
}

std::optional<std::pair<uint32_t, uint32_t>> TiffField::rational_at(size_t i) const {
  if (!is(TiffType::Rational) || i >= count || (i + 1) * 8 > data.size()) return std::nullopt;
  Reader r{data, big_endian};
  return std::pair{r.u32(i * 8), r.u32(i * 8 + 4)};
}

std::string TiffField::ascii() const {
  std::string s(data.begin(), data.end());
  if (const size_t nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}

std::optional<TiffData> TiffData::parse_tiff(std::span<const uint8_t> bytes) {
  if (bytes.size() < 8) return std::nullopt;
  bool be;
  if (bytes[0] == 'I' && bytes[1] == 'I') {
    be = false;
  } else if (bytes[0] == 'M' && bytes[1] == 'M') {
    be = true;
  } else {
    return std::nullopt;
  }
  Reader r{bytes, be};
  if (r.u16(2) != 42) return std::nullopt;
  TiffData t;
  t.big_endian_ = be;
  std::set<uint32_t> seen;  // a directory chain that loops back is cut there
  uint32_t off0 = r.u32(4), next = 0;
  seen.insert(off0);
  if (!r.read_dir(off0, t.dirs_[0], next)) return std::nullopt;
  if (next != 0 && seen.insert(next).second) {
    uint32_t ignored = 0;
    if (!r.read_dir(next, t.dirs_[1], ignored)) t.dirs_[1].clear();
  }
  if (const TiffField* p = t.find(TiffDir::Ifd0, 0x8769)) {
    if (auto off = p->uint_at(0); off && seen.insert(*off).second) {
      uint32_t ignored = 0;
      if (!r.read_dir(*off, t.dirs_[2], ignored)) t.dirs_[2].clear();
    }
  }
  return t;
}

std::optional<TiffData> TiffData::parse(std::span<const uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
    if (auto payload = jpeg_exif_payload(bytes)) return parse_tiff(*payload);
    return std::nullopt;
  }
  return parse_tiff(bytes);
}

const TiffField* TiffData::find(TiffDir dir, uint16_t tag) const {
  for (const TiffField& f : dirs_[size_t(dir)])
    if (f.tag == tag) return &f;
  return nullptr;
}

void for_each_jpeg_segment(std::span<const uint8_t> j, const JpegSegmentVisitor& visit) {
  if (j.size() < 4 || j[0] != 0xFF || j[1] != 0xD8) return;
  size_t k = 2;
  while (k + 4 <= j.size()) {
    if (j[k] != 0xFF) return;
    const uint8_t m = j[k + 1];
    if (m == 0xFF) {  // fill byte
      ++k;
      continue;
    }
    if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      k += 2;
      continue;
    }
    if (m == 0xD9) return;
    const size_t len = size_t(j[k + 2]) << 8 | j[k + 3];
    if (len < 2 || k + 2 + len > j.size()) return;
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
    return !found && m != 0xDA;
  });
  return found;
}

}  // namespace vt
