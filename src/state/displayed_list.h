#pragma once
// The displayed list as a value: what `refresh_visible` shows,
// computed from copies, so a folder being read can have its list made with it.
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/displayed_list.h"

namespace vt {

struct AppState;

// How the displayed list is chosen and ordered.
struct DisplayRules {
  FilterSettings filters;
  std::string search_text;
  bool sort_by_rating = false;
  bool operator==(const DisplayRules&) const = default;
};

DisplayRules display_rules(const AppState& app);

// The photos of `files` that pass the rules, in display order. With `bursts`,
// each burst is shown by its first photo that passes.
std::vector<std::string> displayed_photos(const std::vector<std::string>& files,
                                          const std::unordered_map<std::string, ImageMeta>& metas,
                                          const ExifMap& exif, const DisplayRules& rules,
                                          const std::vector<std::vector<std::string>>* bursts);

// Makes the displayed list again from the state's files, records and rules.
void refresh_visible(AppState& app);

}  // namespace vt
