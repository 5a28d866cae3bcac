// Thumbnail previews of RAW files found through the TIFF directories: what is
// read, and that the choice in both modes is the one the scan of the first
// 8 MiB makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/decode_fixtures.h"
#include "imaging/decoder.h"
#include "imaging/jpeg_codec.h"
#include "imaging/orientation.h"
#include "support/process_io.h"

namespace vt {
namespace {

using fx::Bytes;
using fx::Rgb;

Rgb centre(const PixelImage& img) {
  const uint8_t* p = &img.pixels[(size_t(img.height / 2) * img.width + img.width / 2) * img.channels];
  return Rgb{p[0], p[1], p[2]};
}

bool near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 16 && std::abs(a.g - b.g) <= 16 && std::abs(a.b - b.b) <= 16; }

// A solid preview of at least 20,000 bytes (a candidate).
Bytes solid(int w, int h, Rgb c) {
  Bytes j = fx::jpeg_solid(w, h, c);
  return j.size() >= 20000 ? j : fx::pad_to(std::move(j), 20000);
}

// A 25-MB RAW-like file: IFD0 (picture size, orientation, one strip), IFD1
// (JPEG pointer), blobs at their offsets, raw-like noise from 3 MiB to 8 MiB.
struct Layout {
  std::optional<std::pair<uint32_t, uint32_t>> strip, jpeg;  // offset, length
  std::vector<std::pair<uint64_t, Bytes>> blobs;
  uint16_t orientation = 1;
  std::optional<std::pair<uint16_t, uint16_t>> picture;  // ImageWidth, ImageLength
};

Bytes build(const Layout& l) {
  fx::TiffSpec t;
  if (l.picture) t.ifd0 = {fx::short_entry(0x0100, l.picture->first), fx::short_entry(0x0101, l.picture->second)};
  t.ifd0.push_back(fx::short_entry(0x0112, l.orientation));
  if (l.strip) t.ifd0.insert(t.ifd0.end(), {fx::long_entry(0x0111, l.strip->first), fx::long_entry(0x0117, l.strip->second)});
  if (l.jpeg) t.ifd1 = std::vector<fx::Entry>{fx::long_entry(0x0201, l.jpeg->first), fx::long_entry(0x0202, l.jpeg->second)};
  Bytes out(size_t(8) << 20);
  std::mt19937 rng(3);
  for (size_t i = 3 << 20; i < out.size(); ++i) out[i] = uint8_t(rng() | 0x01);  // never FF D8 FF
  const Bytes head = fx::tiff(t);
  std::copy(head.begin(), head.end(), out.begin());
  for (const auto& [at, b] : l.blobs) std::copy(b.begin(), b.end(), out.begin() + std::ptrdiff_t(at));
  out.resize(25u << 20, 0);
  return out;
}

constexpr uint32_t kLargeAt = 64 << 10, kMidAt = 2 << 20, kLooseAt = 1 << 20;

// Bytes read by one load, and the image.
std::pair<OrError<PixelImage>, uint64_t> counted_load(const std::string& path, bool full) {
  const uint64_t before = test::bytes_asked_so_far();
  auto img = load_image(path, full);
  return {std::move(img), test::bytes_asked_so_far() - before};
}

TEST(RawReads, ACameraLayoutReadsItsDirectoriesAndOnePreview) {
  fx::TempDir dir;
  const Bytes large = fx::jpeg_noisy(2400, 1600, 1, 85), mid = fx::jpeg_noisy(1200, 800, 2, 85);
  const std::string path = dir.file("DSC_1.NEF");
  fx::write_file(path, build({{{kLargeAt, uint32_t(large.size())}}, {{kMidAt, uint32_t(mid.size())}},
                              {{kLargeAt, large}, {kMidAt, mid}}, 6, {{2400, 1600}}}));
  // The very pixels the scan's choice gives: that stream decoded and turned
  // (upright: orientation 6 turns 1200 x 800 into 800 x 1200).
  const auto upright = [](const Bytes& b) {
    const auto stream = decode_jpeg(b.data(), b.size(), 0, JpegStrictness::AcceptWarnings);
    return stream ? apply_orientation(stream.value->image, Orientation::Rotate90).pixels : std::vector<uint8_t>{};
  };
  const auto [thumb, thumb_read] = counted_load(path, false);
  ASSERT_TRUE(thumb) << thumb.error;
  EXPECT_EQ(thumb.value->width, 800u);
  EXPECT_EQ(thumb.value->height, 1200u);
  EXPECT_LE(thumb_read, mid.size() + (128 << 10));
  EXPECT_EQ(thumb.value->pixels, upright(mid));
  // The large preview is as large as the picture IFD0 records: nothing else can be larger.
  const auto [full, full_read] = counted_load(path, true);
  ASSERT_TRUE(full) << full.error;
  EXPECT_EQ(full.value->width, 1600u);
  EXPECT_EQ(full.value->height, 2400u);
  EXPECT_LE(full_read, large.size() + (256 << 10));
  EXPECT_EQ(full.value->pixels, upright(large));
}

TEST(RawReads, TheChoiceIsTheScansWhereverThePointersLead) {
  const Rgb R = fx::kRed, G = fx::kGreen, B = fx::kBlue, W = fx::kWhite;
  const Bytes big = solid(2000, 1500, R), mid = solid(1000, 750, G), loose = solid(1100, 800, B);
  const Bytes small = solid(640, 480, W);
  const Bytes lossless = fx::as_lossless(solid(3000, 2000, W));
  // Its frame header lies past the first 8 KiB, behind a 30-KB EXIF thumbnail.
  const Bytes carrying = fx::with_exif_thumbnail(solid(1000, 750, G), fx::pad_to(fx::jpeg_solid(160, 120, W), 30000));
  const auto at = [](uint64_t o, const Bytes& b) { return std::pair<uint64_t, Bytes>{o, b}; };
  const auto ptr = [](uint32_t o, const Bytes& b, uint32_t extra = 0) {
    return std::optional<std::pair<uint32_t, uint32_t>>{{o, uint32_t(b.size()) + extra}};
  };
  struct Case {
    const char* what;
    Layout layout;
    Rgb quick, full;
    std::pair<uint16_t, uint16_t> largest;  // size of the file's largest stream
    bool full_from_pointers;  // when that size is recorded: the pointed stream is the largest and decodes
  };
  const Case cases[] = {
      {"both previews pointed at", {ptr(kLargeAt, big), ptr(kMidAt, mid), {at(kLargeAt, big), at(kMidAt, mid)}}, G, R,
       {2000, 1500}, true},
      {"an unpointed preview between them",
       {ptr(kLargeAt, big), ptr(kMidAt, mid), {at(kLargeAt, big), at(kLooseAt, loose), at(kMidAt, mid)}}, G, R,
       {2000, 1500}, true},
      {"pointers into raw data", {{{3 << 20, 1 << 20}}, {}, {at(kLooseAt, loose)}}, B, B, {1100, 800}, false},
      {"the largest stream is lossless raw data",
       {ptr(kLargeAt, lossless), ptr(kMidAt, mid), {at(kLargeAt, lossless), at(kMidAt, mid)}}, G, G, {3000, 2000},
       false},
      {"a strip length past the stream's end", {ptr(kLargeAt, big, 5000), {}, {at(kLargeAt, big)}}, R, R, {2000, 1500},
       true},
      {"only a small preview pointed at", {ptr(kLargeAt, small), {}, {at(kLargeAt, small), at(kMidAt, loose)}}, B, B,
       {1100, 800}, false},
      {"a preview carrying its own EXIF thumbnail", {ptr(kLargeAt, carrying), {}, {at(kLargeAt, carrying)}}, G, G,
       {1000, 750}, true},
      {"a larger unpointed preview", {ptr(kLargeAt, mid), {}, {at(kLargeAt, mid), at(kMidAt, big)}}, G, R,
       {2000, 1500}, false},
  };
  fx::TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.file("DSC_2.NEF"), sized = dir.file("DSC_3.NEF");
    fx::write_file(path, build(c.layout));
    Layout with_size = c.layout;
    with_size.picture = c.largest;
    fx::write_file(sized, build(with_size));
    for (const bool full : {false, true}) {
      const auto img = load_image(path, full);
      ASSERT_TRUE(img) << c.what << ": " << img.error;
      EXPECT_TRUE(near(centre(*img.value), full ? c.full : c.quick)) << c.what << (full ? " (full)" : " (quick)");
      // With the picture's size recorded, the very same pixels; from the
      // pointed stream alone when it is that large, else from the scan.
      const auto [same, read] = counted_load(sized, full);
      ASSERT_TRUE(same) << c.what << ": " << same.error;
      EXPECT_EQ(same.value->pixels, img.value->pixels) << c.what << (full ? " (full)" : " (quick)");
      if (full && c.full_from_pointers) EXPECT_LE(read, uint64_t(512) << 10) << c.what;
      if (full && !c.full_from_pointers) EXPECT_GE(read, uint64_t(8) << 20) << c.what;
    }
  }
}

}  // namespace
}  // namespace vt
