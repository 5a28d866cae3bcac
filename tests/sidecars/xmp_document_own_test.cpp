// The properties a rewrite of another program's sidecar replaces include every
// name a develop setting is written or read under.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "develop/adjust.h"
#include "sidecars/xmp_document.h"

namespace vt {
namespace {

bool owned(std::string_view name) {
  return std::find(std::begin(kOwnXmpProperties), std::end(kOwnXmpProperties), name) !=
         std::end(kOwnXmpProperties);
}

TEST(XmpOwnProperties, HoldEveryDevelopSettingsNames) {
  for (const DevelopSetting& d : kDevelopSettings) {
    EXPECT_TRUE(owned(d.xmp)) << d.xmp;
    if (d.xmp_older) EXPECT_TRUE(owned(d.xmp_older)) << d.xmp_older;
  }
  EXPECT_TRUE(owned("crs:WhiteBalance"));  // written with the temperature
  EXPECT_TRUE(owned("crs:HasSettings"));
}

}  // namespace
}  // namespace vt
