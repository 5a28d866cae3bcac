/*
 * Builds the displayed list in three steps: it keeps the photos that pass the filters and search,
 * cuts each burst down to one photo when bursts are given, then sorts. refresh_visible applies
 * this to AppState. It keeps the current photo by its path where that photo still shows. It also
 * refills the thumbnail work queue with the photos still missing a thumbnail.
 */
#include "state/displayed_list.h"

#include "state/app_state.h"
#include "state/current_photo.h"
#include "state/thumb_residency.h"
#include "util/path_order.h"

namespace vt {

std::vector<std::string> displayed_photos(const std::vector<std::string>& files,
                                          const std::unordered_map<std::string, ImageMeta>& metas,
                                          const ExifMap& exif, const DisplayRules& rules,
                                          const std::vector<std::vector<std::string>>* bursts) {
  // The search text is turned into its key once, not once per photo.
  const std::string key = search_key(rules.search_text);
  std::vector<std::string> shown;
  shown.reserve(files.size());
  for (const std::string& path : files)
    if (photo_filter(path, record_of(metas, path), exif, rules.filters, key)) shown.push_back(path);
  if (bursts) keep_burst_representatives(shown, *bursts);
  sort_displayed(shown, rules.sort_by_rating, metas);
  return shown;
}

DisplayRules display_rules(const AppState& app) {
  return DisplayRules{app.filters, app.search_text, app.sort_by_rating};
}

void refresh_visible(AppState& app) {
  // The current photo is taken by path before the list is replaced, so it can be found again in
  // the new list.
  const std::optional<std::string> remembered = current_photo(app);

  // Without any burst yet, grouping filters nothing.
  const bool grouping = app.group_bursts && !app.bursts.empty();
  std::vector<std::string> shown =
      displayed_photos(app.files, app.metas, app.exif, display_rules(app), grouping ? &app.bursts : nullptr);
  app.visible = std::move(shown);
  ++app.visible_version;

  app.current.reset();
  if (remembered) {
    for (size_t i = 0; i < app.visible.size(); ++i)
      if (path_equal(app.visible[i], *remembered)) {
        app.current = i;
        break;
      }
  }
  // When the remembered photo was filtered out, or there was none, the first photo becomes
  // current; an empty list leaves none.
  if (!app.current && !app.visible.empty()) app.current = 0;

  // Each entry pairs the photo's index in the new list with its path.
  std::vector<std::pair<size_t, std::string>> missing;
  for (size_t i = 0; i < app.visible.size(); ++i) {
    const std::string& path = app.visible[i];
    // A thumbnail whose texture was evicted is not missing work (thumb_residency.h).
    if (thumb_missing(app, path)) missing.emplace_back(i, path);
  }
  app.thumbs_missing = missing.size();
  // With no work queue, only the missing count is updated.
  if (app.work_queue) app.work_queue->refill(std::move(missing));
}

}  // namespace vt
