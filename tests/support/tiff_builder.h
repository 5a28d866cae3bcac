#pragma once
// Builds small little-endian TIFF structures (IFD0 and an EXIF directory) and
// wraps them in JPEG files, so tests control every tag's type and bytes.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace vt::test {

struct Tag {
  uint16_t tag;
  uint16_t type;  // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 7 UNDEFINED
  uint32_t count;
  std::string data;  // count × size of type bytes, little-endian
};

inline std::string le16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
inline std::string le32(uint32_t v) {
  return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
// An ASCII tag: the text and its terminating NUL.
inline Tag ascii(uint16_t tag, const std::string& text) {
  return {tag, 2, uint32_t(text.size() + 1), text + std::string(1, '\0')};
}
inline Tag short_tag(uint16_t tag, uint16_t v) { return {tag, 3, 1, le16(v)}; }
inline Tag long_tag(uint16_t tag, uint32_t v) { return {tag, 4, 1, le32(v)}; }
inline Tag rational(uint16_t tag, uint32_t n, uint32_t d) { return {tag, 5, 1, le32(n) + le32(d)}; }

// "II*\0", IFD0 at offset 8 holding `ifd0` and, when `exif` is not empty, a
// pointer (0x8769) to an EXIF directory holding `exif`. Tags must be in tag order.
inline std::string build_tiff(std::vector<Tag> ifd0, const std::vector<Tag>& exif) {
  auto ifd_size = [](size_t n) { return 2 + 12 * n + 4; };
  auto data_size = [](const std::vector<Tag>& tags) {
    size_t s = 0;
    for (const Tag& t : tags)
      if (t.data.size() > 4) s += t.data.size() + (t.data.size() & 1);
    return s;
  };
  if (!exif.empty()) {
    ifd0.push_back({0x8769, 4, 1, std::string(4, '\0')});  // offset patched below
    std::stable_sort(ifd0.begin(), ifd0.end(), [](const Tag& a, const Tag& b) { return a.tag < b.tag; });
  }
  const uint32_t ifd0_at = 8;
  const uint32_t exif_at = uint32_t(ifd0_at + ifd_size(ifd0.size()) + data_size(ifd0));
  for (Tag& t : ifd0)
    if (t.tag == 0x8769 && !exif.empty()) t.data = le32(exif_at);

  std::string out = "II*" + std::string(1, '\0') + le32(ifd0_at);
  auto write_ifd = [&](const std::vector<Tag>& tags, uint32_t at) {
    uint32_t data_at = uint32_t(at + ifd_size(tags.size()));
    std::string dir = le16(uint16_t(tags.size())), data;
    for (const Tag& t : tags) {
      dir += le16(t.tag) + le16(t.type) + le32(t.count);
      if (t.data.size() <= 4) {
        dir += t.data + std::string(4 - t.data.size(), '\0');
      } else {
        dir += le32(data_at + uint32_t(data.size()));
        data += t.data;
        if (t.data.size() & 1) data += '\0';
      }
    }
    dir += le32(0);
    out += dir + data;
  };
  write_ifd(ifd0, ifd0_at);
  if (!exif.empty()) write_ifd(exif, exif_at);
  return out;
}

// A JPEG container: SOI, a JFIF APP0, the EXIF APP1, and the end marker.
inline std::string jpeg_with_exif(const std::string& tiff) {
  std::string jfif = "JFIF" + std::string(1, '\0') + std::string("\x01\x01\x00\x00\x01\x00\x01\x00\x00", 9);
  std::string out = "\xFF\xD8";
  out += "\xFF\xE0" + std::string{char((jfif.size() + 2) >> 8), char((jfif.size() + 2) & 0xFF)} + jfif;
  const std::string body = "Exif" + std::string(2, '\0') + tiff;
  out += "\xFF\xE1" + std::string{char((body.size() + 2) >> 8), char((body.size() + 2) & 0xFF)} + body;
  out += "\xFF\xD9";
  return out;
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace vt::test
