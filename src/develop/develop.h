#pragma once
// The develop routine: the thirteen settings applied pixel by pixel to 8-bit
// colour, in single precision and in a fixed order of operations.
#include "develop/adjust.h"
#include "imaging/color_image.h"

namespace vt {

// Developed copy of `image` (same size); pure, runs on the calling thread.
ColorImage develop_pixels(const ColorImage& image, const AdjustParams& params);

// The same result, rows spread over the data-parallel pool: for the full-size
// develops that run as pool jobs.
ColorImage develop_pixels_parallel(const ColorImage& image, const AdjustParams& params);

}  // namespace vt
