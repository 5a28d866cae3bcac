// Lossy UTF-8 and full lower case.
#include <gtest/gtest.h>

#include "util/unicode.h"

namespace vt {
namespace {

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

}  // namespace
}  // namespace vt
