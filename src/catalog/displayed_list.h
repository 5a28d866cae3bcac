#pragma once
// The tests and orders of the displayed list, free of application state.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/exif_summary.h"
#include "catalog/filters.h"
#include "catalog/meta.h"

namespace vt {

// The search text trimmed of white space and lower-cased by the full Unicode mapping.
std::string search_key(std::string_view search_text);

// Whether the lower-cased `text` holds `key` (already lower-cased, not empty).
bool lower_contains(std::string_view text, std::string_view key);

// The test of one photo; `meta` is the default record when the photo has none.
bool photo_filter(const std::string& path, const ImageMeta& meta, const ExifMap& exif,
                  const FilterSettings& filters, std::string_view key);

// Burst grouping over `shown`, the photos that passed photo_filter: each burst
// is shown by its first photo, in the burst's order, among them (a kept photo
// stays displayed when the burst's earlier shots are rejected and hidden).
// Photos of no burst leave; the order of `shown` is kept.
void keep_burst_representatives(std::vector<std::string>& shown,
                                const std::vector<std::vector<std::string>>& bursts);

// More stars first, then path order; a photo without a record counts 0 stars.
bool rating_order(const std::string& a, const std::string& b,
                  const std::unordered_map<std::string, ImageMeta>& metas);

// Stable sort of displayed paths by path order, or by rating_order.
void sort_displayed(std::vector<std::string>& paths, bool by_rating,
                    const std::unordered_map<std::string, ImageMeta>& metas);

}  // namespace vt
