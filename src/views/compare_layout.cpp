/*
 * Computes the compare view's layout with no drawing or state. compare_start chooses the photos,
 * the pane count, the selected photo and the first photo shown. compare_pane_rects splits the area
 * into equal panes above a caption strip, and compare_pane_at maps a point back to one of them.
 * compare_image_rect places a fitted, zoomed picture in a pane, and the caption functions shorten
 * a caption to a width measured by the caller's function.
 */
#include "views/compare_layout.h"

#include <algorithm>

#include "catalog/bursts.h"
#include "look/long_text.h"
#include "views/path_position.h"

namespace vt {

std::optional<CompareStart> compare_start(
    const std::string& photo, const std::vector<std::vector<std::string>>& bursts,
    const std::unordered_map<std::string, size_t>& burst_index,
    const std::vector<std::string>& visible, std::optional<size_t> current) {
  CompareStart s;
  // A burst is used only when its index is in range and it holds more than one photo.
  const auto group = burst_index.find(photo);
  if (group != burst_index.end() && group->second < bursts.size() &&
      bursts[group->second].size() > 1) {
    s.list = compare_shots(bursts[group->second], photo);
    // A burst fills up to kMaxComparePanes panes.
    s.panes = std::min(s.list.size(), kMaxComparePanes);
    // A photo missing from the burst's shot list selects the first entry.
    s.selected = position_of(s.list, photo).value_or(0);
  } else {
    s.list = visible;
    s.panes = 2;
    // Falls back to the whole displayed list in two panes, starting at the current index.
    s.selected = current.value_or(0);
  }
  if (s.list.size() < 2) return std::nullopt;
  // Clamps a stale current index to the list.
  s.selected = std::min(s.list.size() - 1, s.selected);
  // Panes never exceed the list size here, so the subtraction cannot wrap. The selected photo sits
  // in the first pane unless that would run past the end. For example, 6 photos, 4 panes and
  // selected 5 give first = 2, which shows entries 2 to 5.
  s.first = std::min(s.list.size() - s.panes, s.selected);
  return s;
}

std::vector<RectF> compare_pane_rects(const RectF& area, size_t count) {
  if (count == 0) return {};
  const float n = static_cast<float>(count);
  // The gaps come out of the width first. For example, width 808 with 4 panes gives (808 - 24) / 4
  // = 196 per pane.
  const float pw = (area.width() - kComparePaneGap * (n - 1.0f)) / n;
  const float bottom = area.y1 - kCompareCaptionH;
  // Written as negations so that a NaN width or height also yields no panes.
  if (!(pw > 0.0f) || !(bottom > area.y0)) return {};
  std::vector<RectF> out;
  for (size_t i = 0; i < count; ++i) {
    const float x = area.x0 + static_cast<float>(i) * (pw + kComparePaneGap);
    out.push_back({x, area.y0, x + pw, bottom});
  }
  return out;
}

std::optional<size_t> compare_pane_at(const std::vector<RectF>& panes, Vec2f p) {
  for (size_t i = 0; i < panes.size(); ++i) {
    const RectF& r = panes[i];
    // Edges are inclusive. Points in the gaps and below the panes match nothing.
    if (p.y >= r.y0 && p.y <= r.y1 && p.x >= r.x0 && p.x <= r.x1) return i;
  }
  return std::nullopt;
}

std::optional<RectF> compare_image_rect(const RectF& pane, float tw, float th, const CropRect& c,
                                        ZoomPan zp) {
  const auto d = fitted_size(pane, tw, th, c, zp.zoom);
  if (!d) return std::nullopt;
  Vec2f centre = pane.centre();
  // An axis that fits stays centred whatever the pan.
  if (d->x > pane.width()) centre.x += zp.pan.x;
  if (d->y > pane.height()) centre.y += zp.pan.y;
  return centred_rect(centre, *d);
}

namespace {

std::string caption_position(size_t pos, size_t count) {
  // The position is 1-based and followed by two spaces before the name.
  return std::to_string(pos + 1) + " / " + std::to_string(count) + "  ";
}

std::string caption_marks(const ImageMeta& meta) {
  std::string s;
  if (meta.stars > 0) s += "  " + std::to_string(meta.stars) + "★";
  if (meta.tagged) s += "  ✓";
  if (meta.reject) s += "  ✗";
  return s;
}

}  // namespace

std::string compare_caption(size_t pos, size_t count, const std::string& file_name,
                            const ImageMeta& meta) {
  return caption_position(pos, count) + file_name + caption_marks(meta);
}

std::string fit_compare_caption(size_t pos, size_t count, const std::string& file_name,
                                const ImageMeta& meta, float max_width,
                                const std::function<float(std::string_view)>& width) {
  const std::string head = caption_position(pos, count), marks = caption_marks(meta);
  const std::string whole = compare_caption(pos, count, file_name, meta);
  if (width(whole) <= max_width) return whole;
  const NameKey k = name_key(file_name);
  // Keeps the end of the name within the width left after the position and marks.
  const std::string end = elided_start(file_name, max_width - width(head) - width(marks), width);
  // The end kept after the "…" must hold the key and the extension.
  const size_t kept = end.size() - std::string_view("…").size();
  // The elided form is used only if the name was actually shortened and its kept end still holds
  // the key and the extension.
  if (k.cut && end != file_name && kept >= k.key.size() + k.extension.size()) return head + end + marks;
  const std::string compact = std::to_string(pos + 1) + "/" + std::to_string(count);
  const std::string short_caption = file_name.empty() ? compact : compact + " " + k.shown() + k.extension;
  // An empty file name always gets the bare position.
  if (width(short_caption) <= max_width || file_name.empty()) return short_caption;
  return k.shown();
}

float compare_caption_x(const RectF& pane, float text_width) {
  // Centred when the caption fits with 4 to spare on each side, otherwise left-aligned 4 in.
  if (text_width <= pane.width() - 8.0f) return pane.centre().x - text_width * 0.5f;
  return pane.x0 + 4.0f;
}

}  // namespace vt
