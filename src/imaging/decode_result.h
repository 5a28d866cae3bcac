#pragma once
#include <string>
#include <variant>

#include "imaging/color_image.h"

namespace vt {

// A photo path with its decoded image or an error text.
struct DecodeResult {
  std::string path;
  SharedImage image;   // set on success
  std::string error;   // set on failure
  bool ok() const { return image != nullptr; }
};

}  // namespace vt
