/*
 * Rebuilds the displayed list from the folder's files. Each file is tested against the search and
 * filters with its metadata, bursts may fold to their representatives, and the list is sorted. The
 * current photo is kept by path when it is still shown; otherwise the first photo becomes current.
 * Shown photos still lacking a thumbnail are counted and handed to the work queue under their new
 * positions.
 */
#include "catalog/displayed_list.h"

#include "app/app_state.h"
#include "app/catalog_ops.h"
#include "app/current_photo.h"
#include "app/thumb_residency.h"
#include "catalog/path_order.h"

namespace vt {

void refresh_visible(AppState& app) {
  // Read before the list changes, because the current index points into the old list.
  const std::optional<std::string> remembered = current_photo(app);

  const std::string key = search_key(app.search_text);

  // A file with no record is filtered and sorted as a photo with default metadata.
  static const ImageMeta kDefault;
  std::vector<std::string> shown;
  shown.reserve(app.files.size());
  for (const std::string& path : app.files) {
    auto it = app.metas.find(path);
    const ImageMeta& meta = it == app.metas.end() ? kDefault : it->second;
    if (photo_filter(path, meta, app.exif, app.filters, key)) shown.push_back(path);
  }
  // Without any burst yet, grouping filters nothing.
  if (app.group_bursts && !app.bursts.empty()) keep_burst_representatives(shown, app.bursts);
  sort_displayed(shown, app.sort_by_rating, app.metas);
  app.visible = std::move(shown);
  // Bumped on every refresh, even when the new list equals the old one.
  ++app.visible_version;

  app.current.reset();
  if (remembered) {
    for (size_t i = 0; i < app.visible.size(); ++i)
      if (path_equal(app.visible[i], *remembered)) {
        app.current = i;
        break;
      }
  }
  if (!app.current && !app.visible.empty()) app.current = 0;

  std::vector<std::pair<size_t, std::string>> missing;
  for (size_t i = 0; i < app.visible.size(); ++i) {
    const std::string& path = app.visible[i];
    // A thumbnail whose texture was evicted is not missing work (thumb_residency.h).
    if (thumb_missing(app, path)) missing.emplace_back(i, path);
  }
  app.thumbs_missing = missing.size();
  if (app.work_queue) app.work_queue->refill(std::move(missing));
}

}  // namespace vt
