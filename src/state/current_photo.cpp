/*
 * Picks the photo that actions work on: the compare pane, else the burst strip, else the displayed
 * list; an out-of-range compare or list index falls through to the next choice.
 */
#include "state/current_photo.h"

#include <algorithm>

#include "state/app_state.h"

namespace vt {

std::optional<std::string> current_photo(const AppState& app) {
  if (app.view_mode == ViewMode::Compare && app.compare_selected < app.compare_list.size())
    return app.compare_list[app.compare_selected];
  if (app.strip_burst && !app.strip_burst->empty())
    return (*app.strip_burst)[std::min(app.strip_index, app.strip_burst->size() - 1)];
  if (app.current && *app.current < app.visible.size()) return app.visible[*app.current];
  return std::nullopt;
}

}  // namespace vt
