#pragma once
// The automatic develop: settings derived from a sampled luminance histogram
// and the channel means of the photo's own pixels.
#include "develop/adjust.h"
#include "imaging/color_image.h"

namespace vt {

AdjustParams auto_adjust_params(const ColorImage& image);

}  // namespace vt
