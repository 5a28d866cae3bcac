#pragma once
// What the GUI keeps of a freshly decoded preview besides its texture: the
// three summaries and the 400-pixel copy. Computed on the pool with the decode
// so that taking a preview in costs the GUI thread only the upload.
#include "imaging/color_image.h"
#include "imaging/histogram.h"
#include "imaging/overlay_grids.h"

namespace vt {

struct PreviewAnalysis {
  Histogram histogram;
  SharpnessGrid sharpness;
  ClippingGrid clipping;
  SharedImage small;  // the 400-pixel copy
};

PreviewAnalysis analyse_preview(const ColorImage& image);

}  // namespace vt
