// Loading photos: JPEG orientation, RAW preview choice, hostile files, sizes that fit a box.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "support/decode_fixtures.h"
#include "imaging/decoder.h"

namespace vt {
namespace {

using fx::Bytes;
using fx::Rgb;

// Pixels are packed row by row, `channels` bytes each, so (x, y) starts at (y * width + x) *
// channels; fewer than three channels repeat the first byte as grey. Bounds are not checked.
Rgb pixel(const PixelImage& img, uint32_t x, uint32_t y) {
  const uint8_t* p = &img.pixels[(size_t(y) * img.width + x) * img.channels];
  return img.channels >= 3 ? Rgb{p[0], p[1], p[2]} : Rgb{p[0], p[0], p[0]};
}

::testing::AssertionResult near(Rgb got, Rgb want) {
  // Each channel may differ by up to 16, so lossy JPEG colours still match: got (240, 20, 0)
  // against want (255, 0, 0) fails only because green is 20 off.
  const auto d = [](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)); };
  if (d(got.r, want.r) <= 16 && d(got.g, want.g) <= 16 && d(got.b, want.b) <= 16)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b)
                                       << ") want (" << int(want.r) << "," << int(want.g) << "," << int(want.b) << ")";
}

// Colours at the centres of the four quadrants: TL, TR, BL, BR.
std::array<Rgb, 4> quadrants(const PixelImage& img) {
  // For a 48 x 32 image the samples are (12, 8), (36, 8), (12, 24) and (36, 24), each the centre
  // of its quadrant, away from where the colours meet.
  const uint32_t x0 = img.width / 4, x1 = img.width * 3 / 4, y0 = img.height / 4, y1 = img.height * 3 / 4;
  return {pixel(img, x0, y0), pixel(img, x1, y0), pixel(img, x0, y1), pixel(img, x1, y1)};
}

void expect_quadrants(const PixelImage& img, std::array<Rgb, 4> want, const std::string& what) {
  const auto got = quadrants(img);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(got[i], want[i])) << what << " quadrant " << i;
}

// A solid-colour JPEG padded with comments to exactly `len` bytes.
Bytes preview(int w, int h, Rgb c, size_t len) { return fx::pad_to(fx::jpeg_solid(w, h, c), len); }

const Rgb R = fx::kRed, G = fx::kGreen, B = fx::kBlue, W = fx::kWhite;

TEST(LoadJpeg, EightOrientations) {
  fx::TempDir dir;
  // Stored picture 48 x 32: red top-left, green top-right, blue bottom-left, white bottom-right.
  struct Case {
    uint32_t value;
    uint32_t w, h;
    std::array<Rgb, 4> upright;
  };
  // Values 5 to 8 transpose the picture, so 48 x 32 becomes 32 x 48, and 0 and 9, outside EXIF's 1
  // to 8, leave it as stored. With 6 the stored left column, red over blue, becomes the top row:
  // blue, then red.
  const Case cases[] = {
      {1, 48, 32, {R, G, B, W}}, {2, 48, 32, {G, R, W, B}}, {3, 48, 32, {W, B, G, R}},
      {4, 48, 32, {B, W, R, G}}, {5, 32, 48, {R, B, G, W}}, {6, 32, 48, {B, R, W, G}},
      {7, 32, 48, {W, G, B, R}}, {8, 32, 48, {G, W, R, B}},
      {0, 48, 32, {R, G, B, W}}, {9, 48, 32, {R, G, B, W}},
  };
  const Bytes plain = fx::jpeg_quadrants(48, 32, R, G, B, W);
  for (const Case& c : cases) {
    for (bool be : {false, true}) {
      const std::string path = dir.file("o" + std::to_string(c.value) + (be ? "mm" : "ii") + ".JPG");
      fx::write_file(path, fx::with_orientation(plain, c.value, be));
      const auto img = load_image(path, false);
      ASSERT_TRUE(img) << img.error;
      EXPECT_EQ(img.value->width, c.w);
      EXPECT_EQ(img.value->height, c.h);
      expect_quadrants(*img.value, c.upright, path);
    }
  }
}

TEST(LoadJpeg, ScaledDecodeKeepsTheFullUprightSize) {
  fx::TempDir dir;
  const std::string path = dir.file("big.jpeg");
  fx::write_file(path, fx::with_orientation(fx::jpeg_solid(6000, 4000, G, 50), 6));
  const auto d = load_image_scaled(path, false, kThumbnailSide);
  ASSERT_TRUE(d) << d.error;
  // full_width and full_height give the upright size of the whole photo, not of the scaled decode.
  EXPECT_EQ(d.value->full_width, 4000u);
  EXPECT_EQ(d.value->full_height, 6000u);
  EXPECT_EQ(d.value->image.width, 500u);  // 1/8 is the smallest factor still >= 384
  EXPECT_EQ(d.value->image.height, 750u);
  // Fitting the 500 x 750 decode into 384: the long side becomes 384 and the short one 500 * 384 /
  // 750 = 256.
  const PixelImage fitted = fit_decoded(*d.value, kThumbnailSide);
  EXPECT_EQ(fitted.width, 256u);
  EXPECT_EQ(fitted.height, 384u);
  // The loupe fits the upright 4000 x 6000 into 2400, giving 1600 x 2400, as four bytes per pixel
  // whose first alpha byte is 255.
  const auto loupe = load_loupe_image(path);
  ASSERT_TRUE(loupe);
  EXPECT_EQ(loupe.value->width, 1600u);
  EXPECT_EQ(loupe.value->height, 2400u);
  EXPECT_EQ(loupe.value->rgba.size(), size_t(1600) * 2400 * 4);
  EXPECT_EQ(loupe.value->rgba[3], 255);
}

// RGB of an ink without colour management: each channel (1 - ink) * (1 - black).
Rgb naive_rgb(fx::Ink i) {
  // Worked: ink {51, 179, 230, 26} gives red (255 - 51) * (255 - 26) / 255 = 204 * 229 / 255 =
  // 183.2, rounded to 183.
  const auto ch = [&](uint8_t ink) { return uint8_t(std::lround((255 - ink) * (255 - i.k) / 255.0)); };
  return {ch(i.c), ch(i.m), ch(i.y)};
}

// djpeg's RGB of a JPEG file, or none when djpeg cannot be run.
std::optional<PixelImage> djpeg_rgb(const std::string& path) {
  // djpeg writes binary PPM to the pipe with its messages dropped; the loop below reads all of
  // that output in 64 KiB chunks before pclose.
  FILE* f = ::popen(("djpeg -pnm '" + path + "' 2>/dev/null").c_str(), "r");
  if (!f) return std::nullopt;
  Bytes out;
  uint8_t chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out.insert(out.end(), chunk, chunk + n);
  // A failing decode, or a shell that cannot find djpeg, ends with a non-zero status, and both
  // give none.
  if (::pclose(f) != 0) return std::nullopt;
  unsigned w = 0, h = 0, max = 0;
  int header = 0;
  // %n stores how many characters the header used and is not counted in the return value, hence 3;
  // the + 1 below skips the whitespace byte after maxval.
  if (std::sscanf(reinterpret_cast<const char*>(out.data()), "P6 %u %u %u%n", &w, &h, &max, &header) != 3)
    return std::nullopt;
  PixelImage img{w, h, 3, Bytes(out.begin() + header + 1, out.end())};
  // Output of any other size, such as two bytes per sample when maxval is above 255, is not used
  // as a reference.
  if (img.pixels.size() != size_t(w) * h * 3) return std::nullopt;
  return img;
}

TEST(LoadJpeg, CmykAndYcck) {
  // The same inks in all three files; the stored ones were written by an
  // image library (CMYK with Adobe's APP14 segment) and with that segment cut out.
  const std::array<fx::Ink, 4> inks{{{51, 179, 230, 26}, {230, 26, 0, 0}, {0, 0, 0, 204}, {128, 64, 32, 64}}};
  const std::string stored = std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures";
  fx::TempDir dir;
  fx::write_file(dir.file("ycck.jpg"), fx::jpeg_ycck_quadrants(64, 64, inks));
  bool compared = false;
  for (const std::string& path : {stored + "/cmyk_adobe.jpg", stored + "/cmyk_unmarked.jpg", dir.file("ycck.jpg")}) {
    const auto img = load_image(path, false);
    ASSERT_TRUE(img) << path << ": " << img.error;
    ASSERT_EQ(img.value->channels, 3u) << path;
    // All three files must land within 16 of the plain ink formula in each quadrant, so CMYK with
    // or without the APP14 segment and YCCK give the same colours.
    expect_quadrants(*img.value, {naive_rgb(inks[0]), naive_rgb(inks[1]), naive_rgb(inks[2]), naive_rgb(inks[3])},
                     path);
    const auto ref = djpeg_rgb(path);
    // Without djpeg only the ink check above runs; `compared` records whether any file was also
    // checked byte by byte.
    if (!ref) continue;
    compared = true;
    ASSERT_EQ(ref->width, img.value->width) << path;
    ASSERT_EQ(ref->height, img.value->height) << path;
    int worst = 0;
    for (size_t i = 0; i < ref->pixels.size(); ++i)
      worst = std::max(worst, std::abs(int(ref->pixels[i]) - int(img.value->pixels[i])));
    EXPECT_LE(worst, 2) << path;
    EXPECT_TRUE(load_loupe_image(path)) << path;
  }
  // A scaled decode (thumbnails, loupe) converts the same way.
  fx::write_file(dir.file("ycck_big.jpg"), fx::jpeg_ycck_quadrants(1024, 1024, inks));
  const auto small = load_image_scaled(dir.file("ycck_big.jpg"), false, kThumbnailSide);
  ASSERT_TRUE(small) << small.error;
  EXPECT_EQ(small.value->image.width, 384u);  // 3/8, the smallest factor still >= 384
  expect_quadrants(small.value->image,
                   {naive_rgb(inks[0]), naive_rgb(inks[1]), naive_rgb(inks[2]), naive_rgb(inks[3])}, "scaled");
  if (!compared) GTEST_SKIP() << "djpeg is not installed: checked against the inks only";
}

TEST(LoadImage, LoupeSizes) {
  fx::TempDir dir;
  struct Case {
    int w, h;
    uint32_t lw, lh;
  };
  // Long sides above 2400 come down to 2400 with the other side rounded: 100 x 3000 gives 100 *
  // 2400 / 3000 = 80, and 2401 x 10 gives 9.996, so 10.
  const Case cases[] = {{6000, 4000, 2400, 1600}, {2400, 1800, 2400, 1800}, {2401, 10, 2400, 10}, {100, 3000, 80, 2400}};
  for (const Case& c : cases) {
    const std::string path = dir.file(std::to_string(c.w) + "x" + std::to_string(c.h) + ".jpg");
    fx::write_file(path, fx::jpeg_solid(c.w, c.h, B, 50));
    const auto img = load_loupe_image(path);
    ASSERT_TRUE(img) << img.error;
    EXPECT_EQ(img.value->width, c.lw) << path;
    EXPECT_EQ(img.value->height, c.lh) << path;
  }
}

TEST(FitWithin, RatioAndRounding) {
  struct Case {
    uint32_t w, h, box, fw, fh;
  };
  const Case cases[] = {
      {6000, 4000, 384, 384, 256}, {4000, 6000, 384, 256, 384}, {200, 100, 384, 200, 100},
      {384, 384, 384, 384, 384},   {385, 5, 384, 384, 5},       // 4.987 rounds up
      {768, 5, 384, 384, 3},       // 2.5 rounds away from zero
      {768, 3, 384, 384, 2},       // 1.5 as well
      {3000, 1, 384, 384, 1},      // never below one pixel
      {6000, 4000, 2400, 2400, 1600}, {2400, 1800, 2400, 2400, 1800}, {2401, 10, 2400, 2400, 10},
      {4801, 1, 2400, 2400, 1},
  };
  // fit_within scales the long side to the box and the short side in proportion, e.g. 4000 * 384 /
  // 6000 = 256, and never enlarges: 200 x 100 stays as it is.
  for (const Case& c : cases)
    EXPECT_EQ(fit_within(c.w, c.h, c.box), (Size2{c.fw, c.fh})) << c.w << "x" << c.h << " in " << c.box;
}

// What the quick load (second argument false) and the full load (true) must return for one RAW
// layout: the size and the colour at the centre.
struct RawCase {
  const char* what;
  fx::RawSpec layout;
  uint32_t quick_w, quick_h;
  Rgb quick_colour;
  uint32_t full_w, full_h;
  Rgb full_colour;
};

TEST(LoadRaw, PreviewChoice) {
  fx::TempDir dir;
  const uint64_t MiB = 1 << 20;
  // Previews are 16 pixels high, so only their width sets the long side; colour tells apart
  // streams of equal width, such as p1024 in white and p1024r in red.
  const Bytes thumb = preview(160, 120, G, 2000);
  const Bytes thumb_short = preview(16, 16, G, 1023);
  const Bytes p1616 = preview(1616, 16, R, 20000), p1024 = preview(1024, 16, W, 20000),
              p6000 = preview(6000, 16, B, 40000), p640 = preview(640, 16, R, 9000);
  const Bytes p1024r = preview(1024, 16, R, 20000), p6000r = preview(6000, 16, R, 40000);
  // Streams the scanner accepts but no decoder reads: lossless raw data and a false match.
  const Bytes lossless1024 = fx::as_lossless(p1024r), lossless6000 = fx::as_lossless(p6000r);
  const Bytes false6000 = fx::false_match(6000, 4000, 30000, 1);
  // Taken together, the cases expect quick to take an EXIF thumbnail (2000 bytes is enough, 1023
  // is not), otherwise the smallest stream whose long side clears a bound that 640 misses and 1024
  // meets, and full the largest stream. Both search the first 8 MiB and read past it only when
  // that part gives quick no such stream or gives nothing decodable.
  const RawCase cases[] = {
      {"EXIF thumbnail in quick mode only",
       {std::nullopt, std::pair{4096u, 2000u}, {{4096, thumb}, {65536, p1616}, {200000, p1024}, {400000, p6000}}},
       160, 120, G, 6000, 16, B},
      {"1023-byte EXIF thumbnail goes to the scan",
       {std::nullopt, std::pair{4096u, 1023u}, {{4096, thumb_short}, {65536, p1616}, {200000, p1024}, {400000, p6000}}},
       1024, 16, W, 6000, 16, B},
      {"thumbnail pointer past the file",
       {std::nullopt, std::pair{4096u, 99999999u}, {{4096, thumb}, {65536, p1024}}}, 1024, 16, W, 1024, 16, W},
      {"equal long sides: quick the earlier, full the later",
       {std::nullopt, std::nullopt, {{8192, p1024}, {40000, p1024r}, {90000, p6000r}, {200000, p6000}}},
       1024, 16, W, 6000, 16, B},
      {"only 640 in the first 8 MiB, 6000 after",
       {std::nullopt, std::nullopt, {{MiB, p640}, {8 * MiB + 4096, p6000}}}, 6000, 16, B, 640, 16, R},
      {"only 640 anywhere", {std::nullopt, std::nullopt, {{MiB, p640}}, 9 * MiB}, 640, 16, R, 640, 16, R},
      {"stream straddling 8 MiB is found by neither scan",
       {std::nullopt, std::nullopt, {{MiB, p640}, {8 * MiB - 10000, p6000}}, 9 * MiB}, 640, 16, R, 640, 16, R},
      {"stream past 8 MiB read only when needed",
       {std::nullopt, std::nullopt, {{MiB, p1024}, {8 * MiB + 4096, p6000}}}, 1024, 16, W, 1024, 16, W},
      {"largest is lossless raw data",
       {std::nullopt, std::nullopt, {{8192, p1616}, {100000, lossless6000}}}, 1616, 16, R, 1616, 16, R},
      {"raw data and a false match before the preview",
       {std::nullopt, std::nullopt, {{8192, lossless1024}, {50000, false6000}, {100000, p1616}}}, 1616, 16, R,
       1616, 16, R},
      {"undecodable first 8 MiB: the rest is read",
       {std::nullopt, std::nullopt, {{MiB, lossless1024}, {8 * MiB + 4096, p6000}}}, 6000, 16, B, 6000, 16, B},
  };
  for (const RawCase& c : cases) {
    const std::string path = dir.file("raw.CR2");
    fx::write_file(path, fx::raw_file(c.layout));
    const auto q = load_image(path, false);
    ASSERT_TRUE(q) << c.what << ": " << q.error;
    EXPECT_EQ(q.value->width, c.quick_w) << c.what;
    EXPECT_EQ(q.value->height, c.quick_h) << c.what;
    EXPECT_TRUE(near(pixel(*q.value, q.value->width / 2, q.value->height / 2), c.quick_colour)) << c.what;
    const auto f = load_image(path, true);
    ASSERT_TRUE(f) << c.what << ": " << f.error;
    EXPECT_EQ(f.value->width, c.full_w) << c.what;
    EXPECT_EQ(f.value->height, c.full_h) << c.what;
    EXPECT_TRUE(near(pixel(*f.value, f.value->width / 2, f.value->height / 2), c.full_colour)) << c.what;
  }
}

TEST(LoadRaw, NoUsablePreview) {
  fx::TempDir dir;
  const uint64_t MiB = 1 << 20;
  // None gives a candidate: a complete stream shorter than 8192 bytes, a stream crossing the 8 MiB
  // mark of a 9 MiB file, and 3 MiB with no stream at all; both modes must give one message.
  const fx::RawSpec specs[] = {
      {std::nullopt, std::nullopt, {{4096, fx::jpeg_solid(64, 64, R)}}},  // complete but under 8192 bytes
      {std::nullopt, std::nullopt, {{8 * MiB - 5000, preview(1000, 16, R, 20000)}}, 9 * MiB},  // straddles 8 MiB
      {std::nullopt, std::nullopt, {}, 3 * MiB},
  };
  for (const auto& s : specs) {
    const std::string path = dir.file("x.nef");
    fx::write_file(path, fx::raw_file(s));
    for (bool full : {false, true}) {
      const auto r = load_image(path, full);
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error, "no embedded JPEG preview found");
    }
  }
}

TEST(LoadRaw, EveryCandidateFailing) {
  fx::TempDir dir;
  const std::string path = dir.file("x.dng");
  // Quick tries the lossless 1024 first and the false match last; full the other way round.
  fx::write_file(path, fx::raw_file({std::nullopt, std::nullopt,
                                     {{8192, fx::as_lossless(preview(1024, 16, R, 20000))},
                                      {50000, fx::false_match(6000, 4000, 30000, 1)}}}));
  const auto q = load_image(path, false), f = load_image(path, true);
  ASSERT_FALSE(q);
  ASSERT_FALSE(f);
  // Each mode reports the failure of the candidate it tried last: full ends on the lossless
  // stream, whose error names 0xc3, JPEG's lossless frame marker, and quick ends on the false
  // match. Since candidates were found, quick's error is not the no-preview message.
  EXPECT_NE(f.error.find("0xc3"), std::string::npos) << f.error;
  EXPECT_EQ(q.error.find("0xc3"), std::string::npos) << q.error;
  EXPECT_FALSE(q.error.empty());
  EXPECT_NE(q.error, "no embedded JPEG preview found");
}

TEST(LoadRaw, OrientationSources) {
  fx::TempDir dir;
  const Bytes plain = fx::pad_to(fx::jpeg_quadrants(1024, 512, R, G, B, W), 30000);
  const Bytes says8 = fx::pad_to(fx::with_orientation(fx::jpeg_quadrants(1024, 512, R, G, B, W), 8), 30000);
  const Bytes says1 = fx::pad_to(fx::with_orientation(fx::jpeg_quadrants(1024, 512, R, G, B, W), 1), 30000);
  struct Case {
    const char* what;
    fx::RawSpec layout;
    std::array<Rgb, 4> upright;
    uint32_t w, h;
  };
  // The RAW file's own orientation wins over the stream's EXIF tag, and a silent file falls back
  // to the stream's. Tags 6 and 8 turn 1024 x 512 into 512 x 1024.
  const Case cases[] = {
      {"file says 6, stream says 1", {6, std::nullopt, {{8192, says1}}}, {B, R, W, G}, 512, 1024},
      {"file silent, stream says 8", {std::nullopt, std::nullopt, {{8192, says8}}}, {G, W, R, B}, 512, 1024},
      {"file says 3, stream silent", {3, std::nullopt, {{8192, plain}}}, {W, B, G, R}, 1024, 512},
      {"file says 6 over the EXIF thumbnail", {6, std::pair{8192u, 30000u}, {{8192, says1}}}, {B, R, W, G}, 512, 1024},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file("o.arw");
    fx::write_file(path, fx::raw_file(c.layout));
    for (bool full : {false, true}) {
      const auto img = load_image(path, full);
      ASSERT_TRUE(img) << c.what << ": " << img.error;
      EXPECT_EQ(img.value->width, c.w) << c.what;
      EXPECT_EQ(img.value->height, c.h) << c.what;
      expect_quadrants(*img.value, c.upright, c.what);
    }
  }
}

TEST(LoadImage, DamagedAndHostileFiles) {
  fx::TempDir dir;
  Bytes good = fx::jpeg_noisy(640, 480, 7, 90);
  // Truncated: the photo still shows what could be decoded.
  fx::write_file(dir.file("cut.jpg"), Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)));
  const auto cut = load_image(dir.file("cut.jpg"), false);
  ASSERT_TRUE(cut) << cut.error;
  // The header was read whole, so the truncated photo keeps its full 640 x 480.
  EXPECT_EQ(cut.value->width, 640u);
  EXPECT_EQ(cut.value->height, 480u);

  // Headers claiming 65535 x 65535 (past libjpeg's own limit) and 20000 x 20000
  // (1.6 GB of pixels) are refused before any pixel buffer exists; a refused
  // header must not spoil the next decode on the same thread.
  for (uint16_t side : {uint16_t(65535), uint16_t(20000)}) {
    Bytes huge = fx::jpeg_solid(16, 16, R);
    // Starting at 2 skips the SOI marker. After FF C0 come a two-byte length and a one-byte
    // precision, then the big-endian height at i + 5 and the width at i + 7; i + 8 < size keeps
    // every write inside the buffer.
    for (size_t i = 2; i + 8 < huge.size(); ++i) {
      if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
        huge[i + 5] = huge[i + 7] = uint8_t(side >> 8);
        huge[i + 6] = huge[i + 8] = uint8_t(side);
        break;
      }
    }
    fx::write_file(dir.file("huge.jpg"), huge);
    const auto h = load_image(dir.file("huge.jpg"), true);
    ASSERT_FALSE(h);
    if (side == 20000) {
      EXPECT_NE(h.error.find("512 Mio"), std::string::npos) << h.error;
    }
    // The same header as a stream inside a RAW file, padded to 9000 bytes, must also be refused by
    // the full load.
    fx::write_file(dir.file("huge.dng"), fx::raw_file({std::nullopt, std::nullopt, {{4096, fx::pad_to(huge, 9000)}}}));
    EXPECT_FALSE(load_image(dir.file("huge.dng"), true));
    fx::write_file(dir.file("fine.jpg"), fx::jpeg_solid(16, 16, R));
    EXPECT_TRUE(load_image(dir.file("fine.jpg"), true));
  }

  // Seed 3 gives the same 300,000 noise bytes on every run, written under a JPEG name, a RAW name
  // and a name with no extension.
  std::mt19937 rng(3);
  Bytes noise(300000);
  for (auto& b : noise) b = uint8_t(rng());
  fx::write_file(dir.file("noise.jpg"), noise);
  fx::write_file(dir.file("noise.cr3"), noise);
  fx::write_file(dir.file("noise"), noise);
  const auto nj = load_image(dir.file("noise.jpg"), false);
  ASSERT_FALSE(nj);
  EXPECT_FALSE(nj.error.empty());
  EXPECT_FALSE(load_image(dir.file("noise"), false));
  fx::write_file(dir.file("no_extension"), fx::jpeg_solid(16, 16, R));  // the decoder follows the extension
  EXPECT_FALSE(load_image(dir.file("no_extension"), false));
  // Noise under a RAW extension is scanned, finds no stream and gives the no-preview message
  // rather than a decode error.
  EXPECT_EQ(load_image(dir.file("noise.cr3"), false).error, "no embedded JPEG preview found");

  const auto missing = load_image(dir.file("missing.jpg"), false);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error.find("No such file"), std::string::npos) << missing.error;
  EXPECT_FALSE(load_image(dir.file("missing.nef"), false));
  EXPECT_FALSE(load_image(dir.path(), false));  // a folder
  EXPECT_FALSE(load_loupe_image(dir.file("missing.nef")));
}

TEST(LoadRaw, MultiGigabyteFileIsNotReadWhole) {
  fx::TempDir dir;
  const std::string path = dir.file("card_dump.nef");
  // A sparse 3 GiB file whose only preview sits at 2 GiB: far past what one load reads.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const Bytes p = preview(2000, 16, R, 20000);
  ASSERT_EQ(::pwrite(fd, p.data(), p.size(), off_t(2) << 30), ssize_t(p.size()));
  ASSERT_EQ(::ftruncate(fd, off_t(3) << 30), 0);
  ::close(fd);
  const auto r = load_image(path, false);
  ASSERT_FALSE(r);
  // Quick reads past the first 8 MiB when it finds nothing there, but not as far as 2 GiB, so the
  // preview stays unseen and the message is the same as when there is no preview.
  EXPECT_EQ(r.error, "no embedded JPEG preview found");
}

}  // namespace
}  // namespace vt
