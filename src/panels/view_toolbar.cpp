/*
 * Draws the three view controls at the toolbar's right end and reports their combined width so the
 * layout can reserve room for them. view_toolbar_width adds a 26-point icon button, two chips and
 * two 12-point gaps, while view_toolbar places the same items through a BarRow starting at
 * `right`, so the two functions must keep the same items, labels and spacings or the controls will
 * not fit their slot.
 */
#include "panels/view_toolbar.h"

#include <imgui.h>

#include "state/app_state.h"
#include "look/bar_row.h"
#include "state/displayed_list.h"
#include "look/icons.h"
#include "look/widgets.h"

namespace vt {

namespace {
// The sort chip's label changes with the current order, so its width is worked out again on every
// call.
const char* sort_label(const AppState& app) { return app.sort_by_rating ? "Notes \u2193" : "Nom"; }
constexpr const char* kBurstLabel = "Grouper rafales";
constexpr float kButton = 26.0f;
}  // namespace

float view_toolbar_width(const AppState& app) {
  constexpr float kGap = 6.0f + 6.0f;  // item spacing and the explicit space
  return kButton + kGap + chip_width(sort_label(app), false, false) + kGap +
         chip_width(kBurstLabel, false, false);
}

void view_toolbar(AppState& app, float right, float centre_y) {
  BarRow row(right, centre_y, true);
  row.place(ImVec2(kButton, kButton));
  if (icon_button("##display", paint_ring_icon, kButton, 14.0f, "Affichage\u2026")) app.display_open = true;
  row.space(6.0f);
  const char* sort = sort_label(app);
  row.place(ImVec2(chip_width(sort, false, false), 24.0f));
  // The list is rebuilt after the panels, when the frame loop sees the flag changed.
  if (chip_button(sort, false, false)) app.sort_by_rating = !app.sort_by_rating;
  row.space(6.0f);
  row.place(ImVec2(chip_width(kBurstLabel, false, false), 24.0f));
  // Toggling grouping rebuilds the visible list at once through refresh_visible, unlike the sort
  // chip, whose rebuild waits for the frame loop.
  if (chip_button(kBurstLabel, app.group_bursts, false)) {
    app.group_bursts = !app.group_bursts;
    refresh_visible(app);
  }
}

}  // namespace vt
