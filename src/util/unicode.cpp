#include "util/unicode.h"

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <memory>

namespace vt {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 with `sub` set to the length
// of the maximal subpart of an ill-formed one (at least 1).
size_t utf8_sequence(std::string_view s, size_t i, size_t& sub) {
  const auto b = [&](size_t k) { return uint8_t(s[k]); };
  const uint8_t c = b(i);
  sub = 1;
  if (c < 0x80) return 1;
  size_t need;
  uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const uint8_t x = b(i + k);
    const uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (x < l || x > h) return 0;
    sub = k + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t sub;
    const size_t n = utf8_sequence(s, i, sub);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t sub;
    const size_t n = utf8_sequence(s, i, sub);
    if (n) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      i += sub;
    }
  }
  return out;
}

std::string unicode_lower(std::string_view s) {
  const std::string in = utf8_lossy(s);
  if (in.empty()) return in;
  // Root locale, never the process default: results must not depend on the
  // user's settings. One case map per thread, as searches lower many texts.
  thread_local std::unique_ptr<UCaseMap, void (*)(UCaseMap*)> map = [] {
    UErrorCode e = U_ZERO_ERROR;
    UCaseMap* m = ucasemap_open("", 0, &e);
    if (U_FAILURE(e) && m) {
      ucasemap_close(m);
      m = nullptr;
    }
    return std::unique_ptr<UCaseMap, void (*)(UCaseMap*)>(m, ucasemap_close);
  }();
  if (!map) return in;
  UErrorCode err = U_ZERO_ERROR;
  std::string out(in.size() + in.size() / 2 + 8, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    err = U_ZERO_ERROR;
    const int32_t n = ucasemap_utf8ToLower(map.get(), out.data(), int32_t(out.size()), in.data(),
                                           int32_t(in.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(size_t(n), '\0');
      continue;
    }
    if (U_FAILURE(err)) return in;
    out.resize(size_t(n));
    return out;
  }
  return in;
}

}  // namespace vt
