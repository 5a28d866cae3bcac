/*
 * Computes per-channel mean levels and fill outlines from a photo's histogram, and draws the
 * HISTOGRAMME section with them. histogram_section_body draws the view and then the legend. Each
 * one looks up the histogram stored in app.histograms under the current photo's path, so a missing
 * photo or histogram gives a centred dash and "—" means. Curve heights are scaled by
 * histogram_curve_max, which skips the two end bins. The three channels are filled in turn, each
 * shifted sideways by its own dx and drawn translucent so their overlaps stay visible.
 */
#include "panels/histogram_view.h"

#include <algorithm>
#include <cstdio>

#include "state/app_state.h"
#include "state/current_photo.h"
#include "look/style.h"
#include "look/widgets.h"
#include "look/sections.h"

namespace vt {

namespace {

// The bin count is the length of one channel's bin array, read from the type. kBinWidth is the
// number of 0–255 levels per bin: 64 bins give 4, and 256 bins give 1.
constexpr size_t kBins = std::tuple_size_v<decltype(Histogram::bins)::value_type>;
constexpr uint64_t kBinWidth = 256 / kBins;

}  // namespace

// The mean is the count-weighted average of each bin's middle level, as an integer percent of 255.
// For example, with 64 bins and every count in the last bin, the middle is 4*63+2 = 254, and
// 254*100/255 truncates to 99.
HistogramMeans histogram_means(const Histogram* h) {
  HistogramMeans m;
  if (!h) return m;
  m.available = true;
  uint32_t* out[3] = {&m.red, &m.green, &m.blue};
  for (int c = 0; c < 3; ++c) {
    uint64_t total = 0, weighted = 0;
    for (size_t i = 0; i < kBins; ++i) {
      uint64_t n = h->bins[c][i];
      total += n;
      // With 256 bins, kBinWidth/2 is 0 in integer division, so each bin's level is just its index
      // i.
      weighted += n * (kBinWidth * i + kBinWidth / 2);  // the bin's middle level
    }
    *out[c] = total == 0 ? 0 : static_cast<uint32_t>(weighted * 100 / (total * 255));
  }
  return m;
}

// The result starts at 1, so histogram_curve can divide by it even when every inner bin is empty.
// If there are two bins or fewer, the loop does not run and 1 is returned.
uint32_t histogram_curve_max(const Histogram& h) {
  // The end bins gather every clipped value and would flatten the rest.
  uint32_t max = 1;
  for (int c = 0; c < 3; ++c)
    for (size_t i = 1; i + 1 < kBins; ++i) max = std::max(max, h.bins[c][i]);
  return max;
}

// Returns kBins+2 points: baseline points at left+dx and right+dx around one point per bin. A bin
// at or above max rises to 88% of the height, and taller end bins are capped by the min. Only
// bottom and the height derived from top affect y.
std::vector<CurvePoint> histogram_curve(const Histogram& h, int channel, float left, float top,
                                        float right, float bottom, float dx) {
  float width = right - left, height = bottom - top;
  float max = static_cast<float>(histogram_curve_max(h));
  std::vector<CurvePoint> pts;
  pts.reserve(kBins + 2);
  pts.push_back({left + dx, bottom});
  for (size_t i = 0; i < kBins; ++i) {
    float ratio = std::min(static_cast<float>(h.bins[channel][i]) / max, 1.0f);
    // Dividing by kBins-1 puts the first bin on the left edge and the last bin on the right edge.
    float x = left + dx + static_cast<float>(i) / static_cast<float>(kBins - 1) * width;
    pts.push_back({x, bottom - ratio * 0.88f * height});
  }
  pts.push_back({right + dx, bottom});
  // Clamping comes after the dx shift, so a shifted outline never leaves the rectangle, though its
  // edge points may pile up on a side.
  for (CurvePoint& p : pts) p.x = std::clamp(p.x, left, right);
  return pts;
}

namespace {

constexpr ImU32 kChannel[3] = {col::label_red, col::label_green, col::label_blue};
// These are the horizontal offsets of the red, green and blue outlines, in that order.
constexpr float kChannelDx[3] = {6.0f, 2.0f, -2.0f};

// Returns null when there is no current photo or no histogram stored for its path.
const Histogram* current_histogram(const AppState& app) {
  auto path = current_photo(app);
  if (!path) return nullptr;
  auto it = app.histograms.find(*path);
  return it == app.histograms.end() ? nullptr : &it->second;
}

// The outline is concave, so it is filled as one trapezoid per pair of
// neighbouring bins, down to the baseline, without anti-aliased fringes.
void fill_under_curve(ImDrawList* dl, const std::vector<CurvePoint>& pts, float bottom,
                      ImU32 colour) {
  // The curve has size-2 inner points, so there are size-3 quads between neighbours. This needs at
  // least three points, which histogram_curve gives. The reserve must match the 6 indices and 4
  // vertices written per PrimQuadUV.
  size_t quads = pts.size() - 3;  // between the curve points pts[1] .. pts[n-2]
  dl->PrimReserve(static_cast<int>(quads * 6), static_cast<int>(quads * 4));
  // The white-pixel UV makes each quad a flat fill of the given colour.
  ImVec2 uv = dl->_Data->TexUvWhitePixel;
  for (size_t i = 1; i + 2 < pts.size(); ++i) {
    const CurvePoint& a = pts[i];
    const CurvePoint& b = pts[i + 1];
    dl->PrimQuadUV(ImVec2(a.x, bottom), ImVec2(a.x, a.y), ImVec2(b.x, b.y), ImVec2(b.x, bottom), uv,
                   uv, uv, uv, colour);
  }
}

}  // namespace

// The histogram area is a 100-high rounded box inset 14 px on each side. Channels are filled in
// red, green, blue order at alpha 140, so later channels draw over earlier ones.
void histogram_view(AppState& app) {
  PanelRow row(100.0f);
  row.space(14.0f);
  ImRect r = row.cell(row.avail() - 14.0f, 100.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(r.Min, r.Max, col::central_bg, 4.0f);
  if (const Histogram* h = current_histogram(app)) {
    for (int c = 0; c < 3; ++c)
      fill_under_curve(dl, histogram_curve(*h, c, r.Min.x, r.Min.y, r.Max.x, r.Max.y, kChannelDx[c]),
                       r.Max.y, with_alpha(kChannel[c], 140));
  } else {
    draw_text(dl, r.GetCenter(), col::text_muted, "—", size::text_button, false, Anchor::Center);
  }
  hline(dl, r.Min.x, r.Max.x, r.Max.y - 1.0f, col::stroke);
}

void histogram_legend(const HistogramMeans& means) {
  // These are the channel letters shown in the legend: R, V, B.
  static const char* kLetters[3] = {"R", "V", "B"};
  const uint32_t values[3] = {means.red, means.green, means.blue};
  PanelRow row(22.0f);
  row.space(14.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (int c = 0; c < 3; ++c) {
    ImRect dot = row.cell(7.0f, 7.0f);
    dl->AddCircleFilled(dot.GetCenter(), 3.5f, kChannel[c]);
    char text[32];
    // "%3u" pads the percent to three characters, so legend items stay the same width from 0% to
    // 100%.
    if (means.available)
      std::snprintf(text, sizeof text, "%s %3u%%", kLetters[c], static_cast<unsigned>(values[c]));
    else
      std::snprintf(text, sizeof text, "%s —", kLetters[c]);
    ImVec2 ts = text_size(text, size::text_small);
    ImRect t = row.cell(ts.x, ts.y);
    draw_text(dl, t.Min, col::text_muted, text, size::text_small);
    row.space(8.0f);
  }
}

void histogram_section_body(AppState& app) {
  histogram_view(app);
  vspace(6.0f);
  // The histogram is looked up again here, so a null result gives the "—" form of the legend.
  histogram_legend(histogram_means(current_histogram(app)));
  vspace(6.0f);
}

}  // namespace vt
