// Where the EXIF look finds a photo's EXIF data, and how much of the file it
// reads to find it or to learn it has none.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalog/exif_summary.h"
#include "support/temp_dir.h"
#include "support/tiff_builder.h"
#include "support/process_io.h"

namespace vt {
namespace {

using test::ascii;

// A 1200 x 900 picture of noise at quality 95 (over 1 MiB), as TurboJPEG
// writes it: SOI, the JFIF APP0, then the tables, the frame and the scan.
std::string noisy_jpeg() {
  constexpr int w = 1200, h = 900;
  std::vector<uint8_t> px(size_t(w) * h * 3);
  std::mt19937 rng(7);
  for (auto& p : px) p = uint8_t(rng());
  tjhandle t = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  if (tjCompress2(t, px.data(), w, 0, h, TJPF_RGB, &buf, &len, TJSAMP_444, 95, 0) != 0)
    throw std::runtime_error(tjGetErrorStr2(t));
  std::string out(reinterpret_cast<const char*>(buf), len);
  tjFree(buf);
  tjDestroy(t);
  return out;
}

std::string segment(uint8_t marker, const std::string& payload) {
  const size_t n = payload.size() + 2;
  return std::string{'\xFF', char(marker), char(n >> 8), char(n & 0xFF)} + payload;
}

// An ICC profile of `size` bytes split into APP2 segments as writers do.
std::string icc_segments(size_t size) {
  constexpr size_t kChunk = 65519;  // 65,535 less the length, the name and the two counters
  const size_t count = (size + kChunk - 1) / kChunk;
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    const std::string head = "ICC_PROFILE" + std::string(1, '\0') + char(i + 1) + char(count);
    out += segment(0xE2, head + std::string(std::min(kChunk, size - i * kChunk), char('a' + i)));
  }
  return out;
}

// The picture with `segments` right after its JFIF APP0 (or, when `behind`,
// before its frame header, after the quantisation tables).
std::string with_segments(const std::string& jpeg, const std::string& segments, bool behind = false) {
  const size_t app0_end = 4 + (size_t(uint8_t(jpeg[4])) << 8 | uint8_t(jpeg[5]));
  const size_t at = behind ? jpeg.find("\xFF\xC0") : app0_end;
  return jpeg.substr(0, at) + segments + jpeg.substr(at);
}

TEST(ExifReads, FoundAmongTheOpeningSegmentsAndReadByTheSegmentsWalked) {
  const std::string tiff = test::build_tiff({ascii(0x010F, "Acme")}, {ascii(0x9003, "2024:03:15 10:20:30")});
  const std::string exif = segment(0xE1, "Exif" + std::string(2, '\0') + tiff);
  const std::string xmp = segment(0xE1, "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0') + "<x:xmpmeta/>");
  const std::string picture = noisy_jpeg();
  ASSERT_GT(picture.size(), size_t(1) << 20);
  const std::string with_exif = with_segments(picture, exif);
  struct Case {
    const char* name;
    std::string bytes;
    bool found;
  };
  const Case cases[] = {
      {"after the JFIF segment", with_exif, true},
      {"after a 100-KB ICC profile", with_segments(picture, icc_segments(100000) + exif), true},
      {"after an XMP packet and a comment", with_segments(picture, xmp + segment(0xFE, "made here") + exif), true},
      {"absent", picture, false},
      {"absent behind a 100-KB ICC profile", with_segments(picture, icc_segments(100000)), false},
      {"behind the quantisation tables, where none is looked for", with_segments(picture, exif, true), false},
      {"its segment cut short", with_exif.substr(0, with_exif.find("Acme")), false},
  };
  test::TempDir dir;
  (void)read_exif_summary(dir.file("missing.jpg"));  // the EXIF library set up before counting
  for (const Case& c : cases) {
    const std::string path = dir.file("IMG_1.jpg");
    test::write_file(path, c.bytes);
    const uint64_t before = test::bytes_asked_so_far();
    const ExifSummary s = read_exif_summary(path);
    const uint64_t read = test::bytes_asked_so_far() - before;
    EXPECT_EQ(s.camera, c.found ? std::optional<std::string>("Acme") : std::nullopt) << c.name;
    EXPECT_EQ(s.date, c.found ? std::optional<std::string>("2024-03-15 10:20:30") : std::nullopt) << c.name;
    EXPECT_LE(read, uint64_t(160) << 10) << c.name;
  }
}

TEST(ExifReads, TiffBasedFilesReadAsBefore) {
  // EXIF data past the first 64 KiB of a RAW file: IFD0 holds a 200-KB XMP
  // packet, the EXIF directory follows it.
  const std::string tiff =
      test::build_tiff({ascii(0x010F, "Acme"), {0x02BC, 1, 200000, std::string(200000, 'x')}},
                       {ascii(0x9003, "2024:03:15 10:20:30")});
  ASSERT_GT(tiff.find("2024:03:15"), size_t(64) << 10);
  test::TempDir dir;
  for (const char* name : {"DSC_1.NEF", "DSC_1.dng"}) {
    test::write_file(dir.file(name), tiff + std::string(size_t(4) << 20, '\0'));
    const ExifSummary s = read_exif_summary(dir.file(name));
    EXPECT_EQ(s.camera, "Acme") << name;
    EXPECT_EQ(s.date, "2024-03-15 10:20:30") << name;
  }
  // Past the first MiB, nothing is read.
  const std::string far = test::build_tiff(
      {ascii(0x010F, "Acme"), {0x02BC, 1, 1100000, std::string(1100000, 'x')}}, {ascii(0x9003, "2024:03:15 10:20:30")});
  test::write_file(dir.file("DSC_2.NEF"), far);
  const ExifSummary s = read_exif_summary(dir.file("DSC_2.NEF"));
  EXPECT_FALSE(s.date);
}

}  // namespace
}  // namespace vt
