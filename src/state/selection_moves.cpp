/*
 * Moves the selection by a signed step that wraps around whichever list the view is stepping
 * through. Compare mode also scrolls its pane window, and a burst open in the strip maps its photo
 * back to an index of the visible list.
 */
#include "state/selection_moves.h"

#include <algorithm>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "util/path_order.h"

namespace vt {

// Example: pos 0, d -1, len 5 gives sum -1, and -1 % 5 is -1 in C++. Adding n gives 4, and % 5
// leaves 4, so the extra + n is what makes a negative remainder positive.
size_t wrap_position(size_t pos, int32_t d, size_t len) {
  const int64_t n = static_cast<int64_t>(len);
  const int64_t sum = static_cast<int64_t>(pos) + d;
  return static_cast<size_t>(((sum % n) + n) % n);
}

void move_selection(AppState& app, int32_t d) {
  if (app.view_mode == ViewMode::Compare) {
    if (app.compare_list.empty()) return;
    app.compare_selected = wrap_position(app.compare_selected, d, app.compare_list.size());
    // Scrolls the window of compare_panes entries only as far as needed. With 2 panes and first 3,
    // a selection of 6 sets first to 5, and a wrap to 0 sets it to 0.
    if (app.compare_selected < app.compare_first) {
      app.compare_first = app.compare_selected;
    } else if (app.compare_selected >= app.compare_first + app.compare_panes) {
      app.compare_first = app.compare_selected + 1 - app.compare_panes;
    }
    return;
  }
  if (app.strip_burst) {
    const std::vector<std::string>& burst = *app.strip_burst;
    if (burst.empty()) return;
    app.strip_index = wrap_position(app.strip_index, d, burst.size());
    const std::string& photo = burst[app.strip_index];
    auto it = std::find_if(app.visible.begin(), app.visible.end(),
                           [&](const std::string& p) { return path_equal(p, photo); });
    // A burst photo missing from the visible list leaves current unchanged.
    if (it != app.visible.end()) app.current = static_cast<size_t>(it - app.visible.begin());
    return;
  }
  if (app.visible.empty()) return;
  app.current = wrap_position(app.current.value_or(0), d, app.visible.size());
}

void show_view_tab(AppState& app, ViewMode view) {
  if (view == ViewMode::Grid) app.strip_burst.reset();
  app.view_mode = view;
}

}  // namespace vt
