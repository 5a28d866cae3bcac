#pragma once
#include "imaging/color_image.h"

namespace vt {

// The 400-pixel copy that serves the live develop and the AI requests: an
// exact copy when the longer side is at most 400 (or a side is 0), otherwise
// nearest-neighbour sampling at the top-left of each source block, the size
// scaled by 400 / max(W, H) in single precision (2400 x 1600 gives 400 x 266).
ColorImage make_small_copy(const ColorImage& image);

}  // namespace vt
