#pragma once
// Records the tests give photos.
#include <cstdint>

#include "catalog/meta.h"

namespace vt::test {

// A record with `stars` and nothing else.
inline ImageMeta rated(uint8_t stars) {
  ImageMeta m;
  m.stars = stars;
  return m;
}

}  // namespace vt::test
