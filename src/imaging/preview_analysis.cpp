/*
 * Computes all four summaries of one decoded preview in turn; the small copy is stored as a shared
 * read-only image.
 */
#include "imaging/preview_analysis.h"

#include "imaging/small_copy.h"

namespace vt {

PreviewAnalysis analyse_preview(const ColorImage& image) {
  PreviewAnalysis a;
  a.histogram = compute_histogram(image);
  a.sharpness = compute_sharpness(image);
  a.clipping = compute_clipping(image);
  a.small = std::make_shared<const ColorImage>(make_small_copy(image));
  return a;
}

}  // namespace vt
