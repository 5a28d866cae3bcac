// A JPEG decoded from its open file, chunk by chunk, gives what the same
// bytes give from memory, reads nothing past the stream and reports what
// went wrong with the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "support/decode_fixtures.h"
#include "imaging/jpeg_codec.h"
#include "support/process_io.h"

namespace {

using namespace vt;
using fx::Bytes;

// Noise in every channel, compressed by TurboJPEG as asked.
Bytes compressed(int w, int h, int pixel_format, int subsamp, int flags) {
  const int channels = pixel_format == TJPF_GRAY ? 1 : 3;
  std::vector<uint8_t> px(size_t(w) * h * channels);
  std::mt19937 rng(uint32_t(w * 31 + h));
  for (uint8_t& v : px) v = uint8_t(rng());
  tjhandle t = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  const int rc = tjCompress2(t, px.data(), w, 0, h, pixel_format, &buf, &len, subsamp, 92, flags);
  Bytes out = rc == 0 ? Bytes(buf, buf + len) : Bytes{};
  tjFree(buf);
  tjDestroy(t);
  return out;
}

// TurboJPEG's own decode at w x h: what libjpeg's defaults give.
std::vector<uint8_t> turbojpeg_pixels(const Bytes& jpeg, int w, int h, int channels) {
  std::vector<uint8_t> px(size_t(w) * h * channels);
  tjhandle t = tjInitDecompress();
  const int rc = tjDecompress2(t, jpeg.data(), jpeg.size(), px.data(), w, 0, h, channels == 1 ? TJPF_GRAY : TJPF_RGB, 0);
  tjDestroy(t);
  return rc == 0 ? px : std::vector<uint8_t>{};
}

struct OpenFd {
  int fd;
  explicit OpenFd(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFd() {
    if (fd >= 0) ::close(fd);
  }
};

TEST(JpegFileDecode, GivesWhatTheSameBytesGiveFromMemory) {
  fx::TempDir dir;
  // Segments longer than a read chunk are stepped over across chunk ends.
  const Bytes big_segment(65000, 0x5A);
  const struct Case {
    const char* what;
    Bytes jpeg;
    bool ink = false;  // CMYK: our conversion to RGB, not TurboJPEG's
  } cases[] = {
      {"baseline 4:2:0, many chunks", compressed(1200, 900, TJPF_RGB, TJSAMP_420, 0)},
      {"progressive", compressed(700, 500, TJPF_RGB, TJSAMP_444, TJFLAG_PROGRESSIVE)},
      {"grey", compressed(500, 300, TJPF_GRAY, TJSAMP_GRAY, 0)},
      {"YCCK", fx::jpeg_ycck_quadrants(64, 48, {{{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 0, 255}}}), true},
      {"turned a quarter by its EXIF block",
       fx::with_orientation(compressed(320, 200, TJPF_RGB, TJSAMP_422, 0), 6)},
      {"two long segments before the frame",
       fx::insert_segment(fx::insert_segment(compressed(400, 300, TJPF_RGB, TJSAMP_420, 0), 0xE2, big_segment), 0xE3,
                          big_segment)},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.jpeg.empty()) << c.what;
    const std::string path = dir.file("photo.jpg");
    fx::write_file(path, c.jpeg);
    for (const uint32_t min_long : {0u, 100u}) {
      const auto mem = decode_jpeg(c.jpeg.data(), c.jpeg.size(), min_long, JpegStrictness::RejectWarnings);
      ASSERT_TRUE(mem) << c.what << ": " << mem.error;
      const PixelImage& m = mem.value->image;
      if (!c.ink)
        EXPECT_TRUE(m.pixels == turbojpeg_pixels(c.jpeg, int(m.width), int(m.height), int(m.channels))) << c.what;
      OpenFd f(path);
      const auto file = decode_jpeg_file(f.fd, c.jpeg.size(), min_long, JpegStrictness::RejectWarnings);
      ASSERT_TRUE(file) << c.what << ": " << file.error;
      EXPECT_EQ(file.value->image.width, mem.value->image.width) << c.what;
      EXPECT_EQ(file.value->image.height, mem.value->image.height) << c.what;
      EXPECT_EQ(file.value->image.channels, mem.value->image.channels) << c.what;
      EXPECT_TRUE(file.value->image.pixels == mem.value->image.pixels) << c.what << " at " << min_long;
      EXPECT_EQ(file.value->full_width, mem.value->full_width) << c.what;
      EXPECT_EQ(file.value->own_orientation, mem.value->own_orientation) << c.what;
    }
  }
}

TEST(JpegFileDecode, ShrinksByTheSmallestEighthThatKeepsTheLongSide) {
  const Bytes jpeg = compressed(1600, 1000, TJPF_RGB, TJSAMP_420, 0);
  const struct {
    uint32_t min_long, w, h;
  } cases[] = {
      {0, 1600, 1000},    // full size
      {200, 200, 125},    // 1/8 exactly
      {201, 400, 250},    // 2/8
      {1000, 1000, 625},  // 5/8
      {1601, 1600, 1000}, // no eighth reaches it: full size, never enlarged
  };
  for (const auto& c : cases) {
    const auto d = decode_jpeg(jpeg.data(), jpeg.size(), c.min_long, JpegStrictness::RejectWarnings);
    ASSERT_TRUE(d) << d.error;
    EXPECT_EQ(d.value->image.width, c.w) << c.min_long;
    EXPECT_EQ(d.value->image.height, c.h) << c.min_long;
    EXPECT_EQ(d.value->full_width, 1600u);
  }
}

TEST(JpegFileDecode, ReadsNothingPastTheEndOfTheStream) {
  // A phone's "motion photo": the picture, then seconds of video.
  fx::TempDir dir;
  const Bytes jpeg = compressed(800, 600, TJPF_RGB, TJSAMP_420, 0);
  Bytes file = jpeg;
  file.resize(jpeg.size() + (size_t(8) << 20), 0x11);
  const std::string path = dir.file("motion.jpg");
  fx::write_file(path, file);
  OpenFd f(path);
  const uint64_t before = test::bytes_asked_so_far();
  const auto d = decode_jpeg_file(f.fd, file.size(), 384, JpegStrictness::RejectWarnings);
  const uint64_t asked = test::bytes_asked_so_far() - before;
  ASSERT_TRUE(d) << d.error;
  EXPECT_EQ(d.value->image.width, 400u);
  EXPECT_LE(asked, jpeg.size() + (size_t(64) << 10));
}

TEST(JpegFileDecode, AnEarlyEndIsATruncatedStreamAndAFailedReadItsReason) {
  fx::TempDir dir;
  const Bytes jpeg = compressed(640, 480, TJPF_RGB, TJSAMP_420, 0);
  const std::string path = dir.file("cut.jpg");
  fx::write_file(path, jpeg);
  {
    // Only the first half within the limit: a damaged photo still shows its
    // picture; our own files must decode cleanly.
    OpenFd f(path);
    const auto shown = decode_jpeg_file(f.fd, jpeg.size() / 2, 0, JpegStrictness::AcceptWarnings);
    ASSERT_TRUE(shown) << shown.error;
    EXPECT_EQ(shown.value->image.width, 640u);
    EXPECT_EQ(shown.value->image.height, 480u);
    const auto strict = decode_jpeg_file(f.fd, jpeg.size() / 2, 0, JpegStrictness::RejectWarnings);
    EXPECT_FALSE(strict);
    EXPECT_NE(strict.error, "");
  }
  {
    // A descriptor whose reads fail (a folder): the decode fails with the
    // system's reason, and the thread's next decode is unharmed.
    OpenFd folder(dir.path());
    ASSERT_GE(folder.fd, 0);
    const auto failed = decode_jpeg_file(folder.fd, 1 << 20, 0, JpegStrictness::AcceptWarnings);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error, std::strerror(EISDIR));
    OpenFd f(path);
    EXPECT_TRUE(decode_jpeg_file(f.fd, jpeg.size(), 0, JpegStrictness::RejectWarnings));
  }
  {
    // Not a JPEG at all.
    const std::string text = dir.file("notes.jpg");
    fx::write_file(text, Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    OpenFd f(text);
    const auto d = decode_jpeg_file(f.fd, 6, 0, JpegStrictness::AcceptWarnings);
    EXPECT_FALSE(d);
    EXPECT_NE(d.error, "");
  }
}

}  // namespace
