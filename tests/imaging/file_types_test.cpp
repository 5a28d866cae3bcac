// File types, text helpers and cache keys.
#include <gtest/gtest.h>

#include "imaging/file_types.h"
#include "util/siphash.h"
#include "imaging/thumb_cache.h"
#include "util/unicode.h"

namespace vt {
namespace {

TEST(FileTypes, ExtensionsAndSupport) {
  struct Case {
    const char* path;
    std::optional<std::string> ext;
    bool supported;
  };
  const Case cases[] = {
      {"/p/IMG_0001.CR2", "cr2", true},
      {"/p/img_0001.cr2", "cr2", true},
      {"/p/A.JpEg", "jpeg", true},
      {"/p/x.tar.NEF", "nef", true},
      {"/p/photo.png", "png", false},
      {"/p/photo.", "", false},
      {"/p/.cr2", std::nullopt, false},
      {"/p/photo", std::nullopt, false},
      {"/p.d/photo", std::nullopt, false},  // a dot in a folder name is not an extension
      {"/p/..", std::nullopt, false},
      {"/p/..jpg", "jpg", true},             // only a leading-dot-only name has none
      {"/p/photo.\xC3\x89X", "\xC3\x89x", false},  // non-ASCII letters are not lowered
      {"/p/photo.jp\xFF", std::nullopt, false},
      {"IMG.IIQ", "iiq", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lower_extension(c.path), c.ext) << c.path;
    EXPECT_EQ(is_supported_image(c.path), c.supported) << c.path;
  }
  for (std::string_view e : supported_extensions) EXPECT_TRUE(is_supported_image("/x/a." + std::string(e)));
}

TEST(Unicode, LossyUtf8ReplacesEachMaximalSubpart) {
  const std::string R = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"a\xFF" "b", "a" + R + "b"},
      {"\xE2\x82", R},                  // truncated 3-byte sequence: one replacement
      {"\xE2\x82" "A", R + "A"},
      {"\xED\xA0\x80", R + R + R},      // surrogate: ED A0 is not a valid start
      {"\xF0\x80\x80\x80", R + R + R + R},
      {"\xC0\xAF", R + R},              // over-long form
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
      {"\xF4\x90\x80\x80", R + R + R + R},
      {"\xF0\x9F\x98", R},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out);
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
  }
}

TEST(Unicode, FullLowercase) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"C:\\Photos\\IMG_0001.CR2", "c:\\photos\\img_0001.cr2"},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},              // ÉTÉ -> été
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},                 // İ -> i + combining dot
      {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x82"},  // final sigma
      {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3.jpg", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x83.jpg"},
      {"A\xFF" "B", "a\xEF\xBF\xBD" "b"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(unicode_lower(c.in), c.out) << c.in;
}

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

TEST(SipHash, DependsOnKeysAndEveryByte) {
  const uint8_t msg[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  const uint64_t base = siphash13(0, 0, msg, sizeof msg);
  EXPECT_NE(base, siphash13(1, 0, msg, sizeof msg));
  EXPECT_NE(base, siphash13(0, 1, msg, sizeof msg));
  EXPECT_NE(base, siphash13(0, 0, msg, 14));  // the length enters the last block
}

}  // namespace
}  // namespace vt
