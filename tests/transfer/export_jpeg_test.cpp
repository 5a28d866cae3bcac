// Exported copies: their size, their JPEG structure and tables, checked with
// djpeg and by reading the markers, and the export job's file names.
#include <cmath>
#include <cstdio>
#include <filesystem>

// The decode tests' picture builders (grain, orientation, panoramas).
#include "support/decode_fixtures.h"
#include "imaging/decoder.h"
#include "imaging/resample.h"
#include "transfer/export_jpeg.h"
#include "transfer/transfer_worker.h"
#include "support/transfer_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test::write_text;

TEST(ExportSize, FitsTheLongSideExactly) {
  struct Case {
    uint32_t w, h, limit, want_w, want_h;
  };
  const Case cases[] = {
      {6000, 4000, 2048, 2048, 1365}, {4000, 6000, 2048, 1365, 2048}, {6000, 4000, 6000, 6000, 4000},
      {6000, 4000, 9000, 6000, 4000}, {6000, 4000, 0, 6000, 4000},    {2000, 1001, 1000, 1000, 501},  // half up
      {3, 1000, 10, 1, 10},  // never below one pixel
  };
  for (const Case& c : cases) {
    const ExportSize s = export_size(c.w, c.h, c.limit);
    EXPECT_EQ(s.width, c.want_w) << c.w << "x" << c.h << " to " << c.limit;
    EXPECT_EQ(s.height, c.want_h) << c.w << "x" << c.h << " to " << c.limit;
  }
}

// ITU-T T.81 Annex K tables, row by row.
constexpr int kLuma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                           14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                           18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                           49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr int kChroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
                             99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                             99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Row-major index of the k-th coefficient in zig-zag order.
constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

std::vector<int> scaled_table(const int* base, int quality) {
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  std::vector<int> zz(64);
  for (int k = 0; k < 64; ++k) zz[k] = std::clamp((base[kZigzag[k]] * scale + 50) / 100, 1, 255);
  return zz;
}

struct Markers {
  std::vector<uint8_t> kinds;                // every marker after SOI, in order
  std::map<int, std::vector<int>> tables;    // DQT id -> 64 entries, zig-zag order
  std::vector<std::pair<int, int>> sampling; // SOF0: component id, sampling byte
  bool jfif = false;
  int width = 0, height = 0;
};

Markers read_markers(const std::vector<uint8_t>& b) {
  Markers m;
  EXPECT_TRUE(b.size() > 4 && b[0] == 0xFF && b[1] == 0xD8);
  size_t p = 2;
  while (p + 4 <= b.size() && b[p] == 0xFF) {
    const uint8_t kind = b[p + 1];
    m.kinds.push_back(kind);
    const size_t len = size_t(b[p + 2]) << 8 | b[p + 3];
    const uint8_t* s = &b[p + 4];
    if (kind == 0xE0) m.jfif = len >= 7 && std::string(reinterpret_cast<const char*>(s), 5) == std::string("JFIF\0", 5);
    if (kind == 0xDB) {
      for (size_t q = 0; q + 65 <= len - 2; q += 65) {
        EXPECT_EQ(s[q] >> 4, 0) << "8-bit tables only";
        m.tables[s[q] & 15] = std::vector<int>(s + q + 1, s + q + 65);
      }
    }
    if (kind == 0xC0) {
      m.height = s[1] << 8 | s[2];
      m.width = s[3] << 8 | s[4];
      for (int c = 0; c < s[5]; ++c) m.sampling.push_back({s[6 + 3 * c], s[7 + 3 * c]});
    }
    if (kind == 0xDA) break;
    p += 2 + len;
  }
  return m;
}

PixelImage gradient(uint32_t w, uint32_t h) {
  PixelImage img{w, h, 3, std::vector<uint8_t>(size_t(w) * h * 3)};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* px = &img.pixels[(size_t(y) * w + x) * 3];
      px[0] = uint8_t(x * 255 / w);
      px[1] = uint8_t(y * 255 / h);
      px[2] = 90;
    }
  return img;
}

TEST(ExportJpeg, BaselineJfifFullChromaWithTheScaledStandardTables) {
  struct Case {
    int asked, used;
  };
  for (const Case c : {Case{85, 85}, Case{30, 30}, Case{0, 1}, Case{150, 100}}) {
    const auto jpeg = encode_export_jpeg(gradient(40, 24), c.asked);
    ASSERT_TRUE(jpeg) << jpeg.error;
    const Markers m = read_markers(*jpeg.value);
    EXPECT_TRUE(m.jfif);
    EXPECT_EQ(m.kinds.front(), 0xE0);
    for (uint8_t k : m.kinds) {
      EXPECT_NE(k, 0xE1) << "no EXIF";
      EXPECT_NE(k, 0xE2) << "no colour profile";
      EXPECT_NE(k, 0xC2) << "not progressive";
    }
    EXPECT_EQ(m.width, 40);
    EXPECT_EQ(m.height, 24);
    EXPECT_EQ(m.sampling, (std::vector<std::pair<int, int>>{{1, 0x11}, {2, 0x11}, {3, 0x11}}));
    EXPECT_EQ(m.tables.at(0), scaled_table(kLuma, c.used)) << c.asked;
    EXPECT_EQ(m.tables.at(1), scaled_table(kChroma, c.used)) << c.asked;
  }
}

TEST(ExportJpeg, RefusesImagesTheFormatCannotHold) {
  EXPECT_FALSE(encode_export_jpeg(PixelImage{0, 10, 3, {}}, 85));
  EXPECT_FALSE(encode_export_jpeg(PixelImage{65536, 1, 1, std::vector<uint8_t>(65536)}, 85));
  const auto grey = encode_export_jpeg(PixelImage{8, 8, 1, std::vector<uint8_t>(64, 128)}, 85);
  ASSERT_TRUE(grey);
  EXPECT_EQ(read_markers(*grey.value).sampling.size(), 3u);  // written as RGB
}

// Width and height of a JPEG as djpeg reads it (PPM header).
std::pair<int, int> djpeg_size(const std::string& path) {
  const std::string cmd = "djpeg -pnm '" + path + "' | head -c 32";
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[64] = {};
  const size_t n = p ? std::fread(buf, 1, sizeof buf - 1, p) : 0;
  if (p) ::pclose(p);
  int w = 0, h = 0;
  if (n == 0 || std::sscanf(buf, "P6 %d %d", &w, &h) != 2) return {0, 0};
  return {w, h};
}

TEST(ExportJob, ShrinksNamesAndNeverOverwrites) {
  TempDir a, b, out;
  test::write_photo(a.file("IMG_1.JPG"), 600, 400);
  test::write_photo(b.file("IMG_1.jpg"), 300, 200);
  write_text(a.file("broken.JPG"), "not a jpeg");
  auto [tx, rx] = channel<JobProgress>();
  transfer_worker(system_file_ops(),
                  TransferJob{tx, {{a.file("IMG_1.JPG"), {}}, {b.file("IMG_1.jpg"), {}}, {a.file("broken.JPG"), {}}},
                              out.path(), std::make_shared<std::atomic<bool>>(false), 200, 85, true,
                              TransferMode::Export});
  tx = Sender<JobProgress>();
  const std::vector<JobProgress> all = test::drain(rx);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_FALSE(all[0].error);
  EXPECT_FALSE(all[1].error);
  ASSERT_TRUE(all[2].error);
  EXPECT_EQ(all[2].error->rfind("broken.JPG : ", 0), 0u);
  EXPECT_EQ(djpeg_size(out.file("IMG_1.jpg")), std::make_pair(200, 133));
  EXPECT_EQ(djpeg_size(out.file("IMG_1 (1).jpg")), std::make_pair(200, 133));
  EXPECT_FALSE(fs::exists(out.file("broken.jpg")));
  EXPECT_FALSE(fs::exists(out.file("IMG_1.xmp")));  // an export carries nothing

  // Into the photo's own folder, with its own name taken: a new name.
  const std::string before = read_text(b.file("IMG_1.jpg"));
  auto [tx2, rx2] = channel<JobProgress>();
  transfer_worker(system_file_ops(), TransferJob{tx2, {{b.file("IMG_1.jpg"), {}}}, b.path(),
                                                 std::make_shared<std::atomic<bool>>(false), 0, 85, false,
                                                 TransferMode::Export});
  tx2 = Sender<JobProgress>();
  test::drain(rx2);
  EXPECT_EQ(read_text(b.file("IMG_1.jpg")), before);
  EXPECT_EQ(djpeg_size(b.file("IMG_1 (1).jpg")), std::make_pair(300, 200));
}

// Peak signal-to-noise ratio of two images of one size, in dB.
double psnr(const PixelImage& a, const PixelImage& b) {
  EXPECT_EQ(a.pixels.size(), b.pixels.size());
  double se = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
    const double d = double(a.pixels[i]) - double(b.pixels[i]);
    se += d * d;
  }
  return 10.0 * std::log10(255.0 * 255.0 / (se / double(a.pixels.size())));
}

PixelImage decoded(const std::vector<uint8_t>& jpeg) {
  auto d = decode_jpeg(jpeg.data(), jpeg.size(), 0, JpegStrictness::RejectWarnings);
  EXPECT_TRUE(d) << d.error;
  return d ? d.value->image : PixelImage{};
}

// A shrunk export decodes at a reduced DCT scale: its size still follows the
// full upright size, and it stays as close to a Lanczos3 resize of the full
// decode as an export made from the full decode.
TEST(ExportPhoto, ShrinksFromAReducedDecodeAtTheFullSizesRule) {
  TempDir dir;
  const std::string path = dir.file("IMG_2.JPG");
  // 2999 x 1999 turned upright to 1999 x 2999: sides that no DCT scale divides.
  fx::write_file(path, fx::with_orientation(fx::jpeg_grainy(2999, 1999, 3, 95, 28), 6));
  for (const uint32_t edge : {1000u, 700u, 1400u}) {
    const auto full = load_image(path, true);
    ASSERT_TRUE(full) << full.error;
    const ExportSize s = export_size(1999, 2999, edge);
    const PixelImage reference = resize_image(*full.value, s.width, s.height, ResizeFilter::Lanczos3);
    const auto from_full = encode_export_jpeg(reference, 85);
    const auto exported = export_photo(path, edge, 85);
    ASSERT_TRUE(exported) << exported.error;
    const PixelImage got = decoded(*exported.value);
    ASSERT_EQ(got.width, s.width) << edge;
    ASSERT_EQ(got.height, s.height) << edge;
    EXPECT_GT(psnr(got, reference), psnr(decoded(*from_full.value), reference) - 0.5) << edge;
  }
}

// A panorama whose full decode is beyond the memory budget still exports
// when shrunk, since only the reduced decode is held.
TEST(ExportPhoto, APanoramaPastTheBudgetExportsShrunk) {
  TempDir dir;
  const std::string path = dir.file("PANO.JPG");
  fx::write_file(path, fx::jpeg_grey_panorama(24000, 12000));
  const auto jpeg = export_photo(path, 2048, 85);
  ASSERT_TRUE(jpeg) << jpeg.error;
  const PixelImage img = decoded(*jpeg.value);
  EXPECT_EQ(img.width, 2048u);
  EXPECT_EQ(img.height, 1024u);
  EXPECT_NEAR(int(img.pixels[img.pixels.size() / 2]), 128, 2);
  EXPECT_FALSE(export_photo(path, 0, 85));  // at full size it is refused as before
}

}  // namespace
}  // namespace vt
