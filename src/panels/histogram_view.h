#pragma once
// The HISTOGRAMME section: channel means, curve outlines and their drawing.
#include <array>
#include <cstdint>
#include <vector>

#include "imaging/histogram.h"

namespace vt {

struct AppState;

struct HistogramMeans {
  bool available = false;
  uint32_t red = 0, green = 0, blue = 0;  // mean level in percent of 255, truncated
};

// Means of a photo's histogram; null gives the unavailable form.
HistogramMeans histogram_means(const Histogram* h);

struct CurvePoint {
  float x, y;
};

// Closed outline of one channel's fill over the rectangle (left, top)-(right, bottom):
// the baseline corners and one point per bin, shifted by dx and clamped into the
// rectangle horizontally. `max` is the tallest count among the inner bins (at least 1).
std::vector<CurvePoint> histogram_curve(const Histogram& h, int channel, float left, float top,
                                        float right, float bottom, float dx);
uint32_t histogram_curve_max(const Histogram& h);

// Drawing (inside a panel frame).
void histogram_view(AppState& app);
void histogram_legend(const HistogramMeans& means);
void histogram_section_body(AppState& app);

}  // namespace vt
