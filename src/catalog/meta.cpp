/*
 * Small queries on the per-photo record: a lookup with a shared default, whether a record or its
 * IPTC part holds anything, and whether a crop is the full frame.
 */
#include "catalog/meta.h"

namespace vt {

const ImageMeta& record_of(const std::unordered_map<std::string, ImageMeta>& metas, const std::string& path) {
  // kDefault is a function-local static, so the returned reference stays valid after the call.
  static const ImageMeta kDefault;
  const auto it = metas.find(path);
  return it == metas.end() ? kDefault : it->second;
}

bool has_any_field(const IptcData& i) {
  return !i.creator.empty() || !i.copyright.empty() || !i.headline.empty() || !i.caption.empty() ||
         !i.city.empty() || !i.country.empty() || !i.keywords.empty();
}

bool has_content(const ImageMeta& m) {
  if (m.stars != 0 || m.color || m.reject || m.tagged) return true;
  if (m.iptc && has_any_field(*m.iptc)) return true;
  return m.ai_description.has_value() || m.ai_rating_overall.has_value();
}

bool is_full_frame(const CropRect& c) {
  // Comparisons with NaN are false, so a NaN edge is never "full frame".
  return c.left <= 0.001f && c.top <= 0.001f && c.right >= 0.999f && c.bottom >= 0.999f;
}

}  // namespace vt
