#pragma once
// The compare view's choice of photos, its panes and captions. Pure.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/meta.h"
#include "views/loupe_geometry.h"
#include "views/rect_f.h"

namespace vt {

inline constexpr size_t kMaxComparePanes = 4;
inline constexpr float kComparePaneGap = 8.0f;
inline constexpr float kCompareCaptionH = 30.0f;

// What entering the compare view from `photo` shows: its burst when that has
// more than one photo, one photo per shot (compare_shots), else the displayed
// list with two panes. None when fewer than two photos would be compared.
struct CompareStart {
  std::vector<std::string> list;
  size_t panes = 2;
  size_t selected = 0;
  size_t first = 0;
};
std::optional<CompareStart> compare_start(
    const std::string& photo, const std::vector<std::vector<std::string>>& bursts,
    const std::unordered_map<std::string, size_t>& burst_index,
    const std::vector<std::string>& visible, std::optional<size_t> current);

// Pane i of `count` across `area`, 8 apart, above the 30-point caption strip.
// Empty when the panes would have no width or height.
std::vector<RectF> compare_pane_rects(const RectF& area, size_t count);
// The pane a click at p selects: within a pane's x range and between the area's
// top and the caption strip. Gaps and the caption strip select nothing.
std::optional<size_t> compare_pane_at(const std::vector<RectF>& panes, Vec2f p);
// The picture in a pane: fitted, zoomed, shifted by the pan only on an axis where
// it is larger than the pane. None when nothing can be drawn.
std::optional<RectF> compare_image_rect(const RectF& pane, float tw, float th, const CropRect& c,
                                        ZoomPan zp);
// "{} / {}  {}" (position + 1, count, file name) then "  {}★", "  ✓", "  ✗".
std::string compare_caption(size_t pos, size_t count, const std::string& file_name,
                            const ImageMeta& meta);
// compare_caption within `max_width` as `width` measures it. The shots of a
// burst differ at the end of their names, so a shortened name keeps its end:
// first "…" and as much of the name's end as fits between the whole position
// and marks, down to its key (the stem's last 4 characters, or more to hold
// its whole final run of digits) and the extension; then "{}/{} …{key}{ext}";
// then "…{key}" alone, which may still be wider.
std::string fit_compare_caption(size_t pos, size_t count, const std::string& file_name,
                                const ImageMeta& meta, float max_width,
                                const std::function<float(std::string_view)>& width);
// Left edge of a caption `text_width` wide under `pane`: centred when it fits in
// the pane less 8, else 4 in from the pane's left edge (it is clipped to the pane).
float compare_caption_x(const RectF& pane, float text_width);

}  // namespace vt
