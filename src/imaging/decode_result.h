#pragma once
#include <string>
#include <variant>

#include "imaging/color_image.h"

namespace vt {

struct PreviewAnalysis;  // imaging/preview_analysis.h

// A photo path with its decoded image or an error text.
struct DecodeResult {
  std::string path;
  SharedImage image;   // set on success
  std::string error;   // set on failure
  // Preview jobs only: the summaries and small copy made on the pool (absent
  // otherwise; poll_decoded then computes them itself).
  std::shared_ptr<const PreviewAnalysis> analysis;
  bool ok() const { return image != nullptr; }
};

}  // namespace vt
