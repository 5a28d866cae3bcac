// Thumbnails and their disk cache.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <filesystem>

#include "support/decode_fixtures.h"
#include "imaging/decoder.h"
#include "imaging/thumb_cache.h"

namespace vt {
namespace {

using fx::Bytes;
using fx::Rgb;
namespace fs = std::filesystem;

// Each test gets its own app-data folder through XDG_DATA_HOME.
class Thumbs : public ::testing::Test {
 protected:
  // Both variables are saved before XDG_DATA_HOME is pointed at this test's empty data_ folder.
  // HOME is saved too because some tests change or unset it, and TearDown must put both back.
  void SetUp() override {
    if (const char* x = std::getenv("XDG_DATA_HOME")) saved_xdg_ = x;
    if (const char* h = std::getenv("HOME")) saved_home_ = h;
    ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
  }
  // Each variable goes back to its value from before the test, or is unset if it had none, so one
  // test's environment never reaches the next.
  void TearDown() override {
    restore("XDG_DATA_HOME", saved_xdg_);
    restore("HOME", saved_home_);
  }
  // An empty optional means the variable was absent, which is different from set to an empty
  // string.
  static void restore(const char* name, const std::optional<std::string>& v) {
    if (v) {
      ::setenv(name, v->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Photos go in photos_, a folder kept apart from data_. That way tests can check that data_
  // alone received cache files, or none.
  std::string photo(const std::string& name, const Bytes& b) {
    const std::string p = photos_.file(name);
    fx::write_file(p, b);
    return p;
  }
  fx::TempDir data_, photos_;
  std::optional<std::string> saved_xdg_, saved_home_;
};

// This reads the RGB of the pixel at (width / 2, height / 2) in the RGBA buffer. For 384 x 256,
// the byte offset is (128 * 384 + 192) * 4.
Rgb centre(const ColorImage& img) {
  const uint8_t* p = &img.rgba[(size_t(img.height / 2) * img.width + img.width / 2) * 4];
  return {p[0], p[1], p[2]};
}

// A tolerance of 16 per channel absorbs JPEG and resampling error on solid colours while still
// telling red, green and blue apart.
bool near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) <= 16 && std::abs(a.g - b.g) <= 16 && std::abs(a.b - b.b) <= 16;
}

// Access and modification times are both set at nanosecond precision, since the freshness cases
// differ by a single nanosecond.
void set_mtime(const std::string& path, timespec t) {
  const timespec times[2] = {t, t};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// This returns the full seconds-plus-nanoseconds modification time, so a rewrite within the same
// second is still detected.
timespec mtime_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mtim;
}

struct JpegInfo {
  int w = 0, h = 0, subsamp = -1;
};
// Only the header is parsed through TurboJPEG; nothing is decoded. If parsing fails, the fields
// keep 0, 0 and -1, which none of the expectations below accept.
JpegInfo header_of(const Bytes& b) {
  JpegInfo i;
  int cs = 0;
  tjhandle t = tjInitDecompress();
  tjDecompressHeader3(t, b.data(), b.size(), &i.w, &i.h, &i.subsamp, &cs);
  tjDestroy(t);
  return i;
}

// Cache files sit under the data folder, then the app folder and v3, then a subfolder named by the
// key's first two hex digits, then key_name.jpg. A name holding an invalid UTF-8 byte becomes
// "img". A relative XDG_DATA_HOME falls back to HOME/.local/share, and with neither set there is
// no path.
TEST_F(Thumbs, CachePathLayout) {
  EXPECT_EQ(thumbnail_cache_path("/Photos/IMG_0001.CR2"),
            data_.path() + "/vantelle/v3/48/48b71d4114c6cea5_IMG_0001.CR2.jpg");
  EXPECT_EQ(thumbnail_cache_path("/Photos/\xFFX.JPG"), data_.path() + "/vantelle/v3/aa/aabdb4d4206c54d7_img.jpg");
  ::setenv("XDG_DATA_HOME", "relative/dir", 1);  // not absolute: HOME decides
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(thumbnail_cache_path("/Photos/IMG_0001.CR2"),
            "/home/someone/.local/share/vantelle/v3/48/48b71d4114c6cea5_IMG_0001.CR2.jpg");
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  EXPECT_EQ(thumbnail_cache_path("/Photos/IMG_0001.CR2"), std::nullopt);
}

// The long side becomes 384 and the other side scales with it: 6000 x 4000 gives 4000 * 384 / 6000
// = 256. Images already within 384 keep their size. The second load must read the same dimensions
// back from the cache.
TEST_F(Thumbs, SizesAndCacheFileFormat) {
  struct Case {
    int w, h;
    uint32_t tw, th;
  };
  const Case cases[] = {{6000, 4000, 384, 256}, {4000, 6000, 256, 384}, {200, 100, 200, 100}, {384, 10, 384, 10}};
  for (const Case& c : cases) {
    const std::string p = photo(std::to_string(c.w) + "x" + std::to_string(c.h) + ".jpg", fx::jpeg_solid(c.w, c.h, fx::kBlue, 60));
    const auto t = load_thumbnail(p);
    ASSERT_TRUE(t) << t.error;
    EXPECT_EQ(t.value->width, c.tw);
    EXPECT_EQ(t.value->height, c.th);
    EXPECT_TRUE(near(centre(*t.value), fx::kBlue));
    const Bytes cached = fx::read_file(*thumbnail_cache_path(p));
    const JpegInfo info = header_of(cached);
    EXPECT_EQ(info.w, int(c.tw));
    EXPECT_EQ(info.h, int(c.th));
    EXPECT_EQ(info.subsamp, TJSAMP_444);
    // Baseline (SOF0), not progressive.
    const uint8_t sof0[2] = {0xFF, 0xC0};
    EXPECT_NE(std::search(cached.begin(), cached.end(), sof0, sof0 + 2), cached.end());
    const auto again = load_thumbnail(p);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value->width, c.tw);
  }
  // Nothing but finished cache files in the cache folders.
  for (const auto& e : fs::recursive_directory_iterator(data_.path()))
    if (e.is_regular_file()) {
      EXPECT_EQ(e.path().extension(), ".jpg") << e.path();
    }
}

// A cache file counts as fresh when its modification time is at or after the photo's, compared
// down to the nanosecond. Otherwise the photo is decoded again at 384 x 288 and the cache file is
// rewritten.
TEST_F(Thumbs, FreshnessRule) {
  const std::string p = photo("a.jpg", fx::jpeg_solid(800, 600, fx::kRed));
  set_mtime(p, {1700000000, 500});
  const std::string cache = *thumbnail_cache_path(p);
  fs::create_directories(fs::path(cache).parent_path());
  // A cache file of another program's making (no source record): only the times decide.
  struct Case {
    const char* what;
    timespec cache_time;
    bool used;
  };
  const Case cases[] = {
      {"same time is fresh", {1700000000, 500}, true},
      {"later is fresh", {1700000100, 0}, true},
      {"one nanosecond older is stale", {1700000000, 499}, false},
      {"one second older is stale", {1699999999, 500}, false},
  };
  for (const Case& c : cases) {
    // The cache is rewritten on every pass, because a stale case replaces it with a regenerated
    // 384-wide file.
    fx::write_file(cache, fx::jpeg_solid(40, 30, fx::kGreen));
    set_mtime(cache, c.cache_time);
    const auto t = load_thumbnail(p);
    ASSERT_TRUE(t) << c.what;
    EXPECT_EQ(near(centre(*t.value), fx::kGreen), c.used) << c.what;
    EXPECT_EQ(t.value->width, c.used ? 40u : 384u) << c.what;
    if (!c.used) {
      EXPECT_EQ(header_of(fx::read_file(cache)).w, 384) << c.what << ": cache not rewritten";
    }
  }
  // Touching the photo makes the next load regenerate.
  fx::write_file(cache, fx::jpeg_solid(40, 30, fx::kGreen));
  // The cache keeps the photo's old time while the photo moves one second later, so the cache is
  // now stale.
  set_mtime(cache, {1700000000, 500});
  set_mtime(p, {1700000001, 0});
  const auto t = load_thumbnail(p);
  ASSERT_TRUE(t);
  EXPECT_TRUE(near(centre(*t.value), fx::kRed));
}

// Three damaged forms are each rejected: bytes that are not a JPEG, a truncated file that decodes
// only with a warning, and a valid 400-wide JPEG larger than any thumbnail. A 1200 x 800 photo
// must then come back at 384 x 256.
TEST_F(Thumbs, DamagedCacheFilesAreRegenerated) {
  const std::string p = photo("b.jpg", fx::jpeg_noisy(1200, 800, 5, 90));
  ASSERT_TRUE(load_thumbnail(p));
  const std::string cache = *thumbnail_cache_path(p);
  const Bytes good = fx::read_file(cache);
  const Bytes garbage(5000, 0x42);
  const Bytes truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() * 2 / 3));  // decodes with a warning
  const Bytes oversized = fx::jpeg_solid(400, 300, fx::kGreen);                                 // not a thumbnail
  for (const Bytes* damaged : std::initializer_list<const Bytes*>{&garbage, &truncated, &oversized}) {
    fx::write_file(cache, *damaged);
    const auto t = load_thumbnail(p);
    ASSERT_TRUE(t) << t.error;
    EXPECT_EQ(t.value->width, 384u);
    EXPECT_EQ(t.value->height, 256u);
    // Matching the size of the first good file shows the damaged cache was replaced by a newly
    // encoded thumbnail.
    EXPECT_EQ(fx::read_file(cache).size(), good.size());
  }
}

// The swap keeps both cache files newer than the photos now at their paths, so times alone would
// show the wrong colour. Each load must still show its own photo.
TEST_F(Thumbs, SwappedNamesNeverShowTheOtherPhoto) {
  const std::string a = photo("IMG_1.jpg", fx::jpeg_solid(640, 480, fx::kRed));
  const std::string b = photo("IMG_2.jpg", fx::jpeg_solid(640, 480, fx::kBlue));
  set_mtime(a, {1600000000, 0});
  set_mtime(b, {1600000050, 0});
  ASSERT_TRUE(near(centre(*load_thumbnail(a).value), fx::kRed));
  ASSERT_TRUE(near(centre(*load_thumbnail(b).value), fx::kBlue));
  // A batch rename swaps the two names; renames keep the files' times, so both
  // cache files are still newer than the photo now at their path.
  const std::string tmp = photos_.file(".swap");
  fs::rename(a, tmp);
  fs::rename(b, a);
  fs::rename(tmp, b);
  EXPECT_TRUE(near(centre(*load_thumbnail(a).value), fx::kBlue));
  EXPECT_TRUE(near(centre(*load_thumbnail(b).value), fx::kRed));
  // And the regenerated files are trusted again afterwards.
  const timespec before = mtime_of(*thumbnail_cache_path(a));
  EXPECT_TRUE(near(centre(*load_thumbnail(a).value), fx::kBlue));
  const timespec after = mtime_of(*thumbnail_cache_path(a));
  EXPECT_EQ(before.tv_sec, after.tv_sec);
  EXPECT_EQ(before.tv_nsec, after.tv_nsec);
}

// With no app-data location, thumbnails are still made (1000 x 500 gives 384 x 192) but nothing is
// written. The working directory is switched to photos_, so a stray relative write would appear
// there.
TEST_F(Thumbs, WithoutAppDataNothingIsWritten) {
  const std::string p = photo("c.jpg", fx::jpeg_solid(1000, 500, fx::kGreen));
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  const fs::path cwd = fs::current_path();
  fs::current_path(photos_.path());
  const auto t1 = load_thumbnail(p);
  const auto t2 = load_thumbnail(p);
  fs::current_path(cwd);
  ASSERT_TRUE(t1);
  ASSERT_TRUE(t2);
  EXPECT_EQ(t1.value->width, 384u);
  EXPECT_EQ(t1.value->height, 192u);
  EXPECT_FALSE(fs::exists(photos_.file("vantelle")));
  EXPECT_TRUE(fs::is_empty(data_.path()));
}

// Neither a raw file without any embedded preview nor a missing file may leave a cache file
// behind.
TEST_F(Thumbs, FailuresLeaveNoCacheFile) {
  const std::string raw = photo("x.CR2", fx::raw_file({std::nullopt, std::nullopt, {}, 100000}));
  const auto t = load_thumbnail(raw);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error, "no embedded JPEG preview found");
  EXPECT_FALSE(load_thumbnail(photos_.file("missing.jpg")));
  EXPECT_TRUE(fs::is_empty(data_.path()));
}

// Orientation 6 turns the 1620 x 1080 preview upright into 256 x 384, and the cached JPEG holds
// the rotated pixels. The 0xFF byte in the name makes the cache name end in "_img.jpg".
TEST_F(Thumbs, RawThumbnailFromItsEmbeddedPreview) {
  const Bytes big = fx::pad_to(fx::jpeg_solid(1620, 1080, fx::kBlue, 50), 60000);
  const std::string raw = photo("\xFF.nef", fx::raw_file({6, std::nullopt, {{10000, big}}}));
  const auto t = load_thumbnail(raw);
  ASSERT_TRUE(t) << t.error;
  EXPECT_EQ(t.value->width, 256u);  // upright: the file says rotate 90 degrees
  EXPECT_EQ(t.value->height, 384u);
  const std::string cache = *thumbnail_cache_path(raw);
  EXPECT_TRUE(cache.ends_with("_img.jpg")) << cache;
  EXPECT_EQ(header_of(fx::read_file(cache)).w, 256);
}

// The 1/8 decode gives 3000 x 1500, which is scaled to a 384 x 192 thumbnail and a 2400 x 1200
// loupe image. A full-size load must be refused with the size error instead.
TEST_F(Thumbs, PanoramaBeyondThePixelBudget) {
  // 24000 x 12000 is 1.15 GB of RGBA at full size; its 1/8 decode is 3000 x 1500.
  const Bytes pano = fx::jpeg_grey_panorama(24000, 12000);
  const std::string path = photo("pano.jpg", pano);
  const auto t = load_thumbnail(path);
  ASSERT_TRUE(t) << t.error;
  EXPECT_EQ(t.value->width, 384u);
  EXPECT_EQ(t.value->height, 192u);
  EXPECT_TRUE(near(centre(*t.value), Rgb{128, 128, 128}));
  const auto loupe = load_loupe_image(path);
  ASSERT_TRUE(loupe) << loupe.error;
  EXPECT_EQ(loupe.value->width, 2400u);
  EXPECT_EQ(loupe.value->height, 1200u);
  const auto full = load_image(path, true);  // as an export asks for it
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error, "Image trop grande : 24000 × 12000 pixels, au-delà de la limite de 512 Mio en mémoire");

  // Progressive, libjpeg holds every coefficient of the full image whatever
  // the scale: still refused before decoding.
  Bytes progressive = pano;
  // The scan starts after SOI and rewrites only the first FF C0 frame marker to FF C2, making the
  // same stream progressive.
  for (size_t i = 2; i + 1 < progressive.size(); ++i) {
    if (progressive[i] == 0xFF && progressive[i + 1] == 0xC0) {
      progressive[i + 1] = 0xC2;
      break;
    }
  }
  const auto p = load_thumbnail(photo("pano_progressive.jpg", progressive));
  ASSERT_FALSE(p);
  EXPECT_NE(p.error.find("Image trop grande"), std::string::npos) << p.error;
}

// The preview stream contains a red stream that is itself long enough to count. Both the RAF-like
// and the TIFF-based containers must yield the blue 1620-wide preview for the thumbnail and the
// loupe.
TEST_F(Thumbs, PreviewCarryingItsOwnExifThumbnail) {
  // A red 160 x 120 thumbnail, long enough to count as a stream, inside the blue preview's APP1.
  const Bytes thumb = fx::pad_to(fx::jpeg_solid(160, 120, fx::kRed), 12000);
  const Bytes preview = fx::with_exif_thumbnail(fx::jpeg_solid(1620, 1080, fx::kBlue, 50), thumb);
  const std::pair<const char*, Bytes> files[] = {
      {"DSCF0001.RAF", fx::raf_like(preview, 300000)},
      {"DSC_0001.NEF", fx::raw_file({std::nullopt, std::nullopt, {{4096, preview}}, 400000})},
  };
  for (const auto& [name, bytes] : files) {
    const std::string raw = photo(name, bytes);
    const auto t = load_thumbnail(raw);
    ASSERT_TRUE(t) << name << ": " << t.error;
    EXPECT_EQ(t.value->width, 384u) << name;
    EXPECT_EQ(t.value->height, 256u) << name;
    EXPECT_TRUE(near(centre(*t.value), fx::kBlue)) << name;
    const auto loupe = load_loupe_image(raw);
    ASSERT_TRUE(loupe) << name << ": " << loupe.error;
    EXPECT_EQ(loupe.value->width, 1620u) << name;
    EXPECT_TRUE(near(centre(*loupe.value), fx::kBlue)) << name;
  }
}

// The vectors show that case and separators are normalised: the backslash drive path and its
// lower-case slashed form share one key, as do the two /Photos forms. Keys are 16 lower-case hex
// digits.
TEST(ThumbnailKey, Vectors) {
  struct Case {
    std::string path;
    const char* key;
  };
  // Keys from an independent SipHash-1-3 over the lower-cased, '/'-separated path and 0xFF.
  const Case cases[] = {
      {"C:\\Photos\\IMG_0001.CR2", "51aef9001d46f48a"},
      {"c:/photos/img_0001.cr2", "51aef9001d46f48a"},
      {"/Photos/IMG_0001.CR2", "48b71d4114c6cea5"},
      {"/Photos\\IMG_0001.CR2", "48b71d4114c6cea5"},
      {"/photos/\xC3\x89T\xC3\x89/\xC4\xB0stanbul.NEF", "4b01578101641799"},
      {"/Fotos/\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3", "d983111ecbd237ee"},
      {"/Fotos/\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3.jpg", "78e6b096efee2c56"},
      {"/Photos/\xFFX.JPG", "aabdb4d4206c54d7"},
      {"/p/\xE2\x82Z.jpg", "cca8bf8ebb6d753f"},
      {"", "30406ea523c53def"},
  };
  for (const Case& c : cases) EXPECT_EQ(thumbnail_key(c.path), c.key) << c.path;
}

}  // namespace
}  // namespace vt
