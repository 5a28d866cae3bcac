#pragma once
#include <string>

#include "develop/adjust.h"
#include "imaging/color_image.h"

namespace vt {

struct DevelopResult {
  std::string path;
  AdjustParams params;
  SharedImage image;  // absent when the develop failed
};

}  // namespace vt
