// Base64 (RFC 4648).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ai/base64.h"

namespace vt {
namespace {

TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  // Each input is its own ASCII text, so strlen gives its byte count; one or two leftover bytes
  // give two or one '=' pads.
  for (const auto& [in, out] : cases)
    EXPECT_EQ(base64_encode(reinterpret_cast<const uint8_t*>(in), std::strlen(in)), out) << in;
}

TEST(Base64, HighBytesUseTheLastLettersOfTheAlphabet) {
  const uint8_t bytes[] = {0xFB, 0xFF, 0xBF, 0x00};
  // 0xFB 0xFF 0xBF split into six-bit groups are 62, 63, 62, 63, which are '+' and '/' in the
  // alphabet; the lone 0x00 then gives "AA==".
  EXPECT_EQ(base64_encode(bytes, 4), "+/+/AA==");
}

}  // namespace
}  // namespace vt
