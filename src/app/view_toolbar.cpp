/*
 * Draws the right end of the filter toolbar leftwards: the display button, then the sort chip,
 * then the burst chip. Each one is measured, checked against left_limit and placed in turn, so a
 * narrowing toolbar loses the burst chip first, then the sort chip.
 */
#include "app/view_toolbar.h"

#include <imgui.h>

#include "app/app_state.h"
#include "app/bar_row.h"
#include "app/catalog_ops.h"
#include "app/icons.h"
#include "app/widgets.h"

namespace vt {

namespace {
const char* sort_label(const AppState& app) { return app.sort_by_rating ? "Notes \u2193" : "Nom"; }
constexpr const char* kBurstLabel = "Grouper rafales";
constexpr float kButton = 26.0f;
}  // namespace

void view_toolbar(AppState& app, float left_limit) {
  BarRow row = BarRow::right_to_left();
  if (!row.fits(kButton, left_limit)) return;
  row.place(ImVec2(kButton, kButton));
  if (icon_button("##display", paint_ring_icon, kButton, 14.0f, "Affichage\u2026")) app.display_open = true;
  row.space(6.0f);
  const char* sort = sort_label(app);
  // The chip's width follows its label, which changes with the sort order, so it is measured again
  // each frame.
  const float sort_w = chip_width(sort, false, false);
  if (!row.fits(sort_w, left_limit)) return;
  row.place(ImVec2(sort_w, 24.0f));
  // The list is rebuilt after the panels, when the frame loop sees the flag changed.
  if (chip_button(sort, false, false)) app.sort_by_rating = !app.sort_by_rating;
  row.space(6.0f);
  const float burst_w = chip_width(kBurstLabel, false, false);
  if (!row.fits(burst_w, left_limit)) return;
  row.place(ImVec2(burst_w, 24.0f));
  if (chip_button(kBurstLabel, app.group_bursts, false)) {
    app.group_bursts = !app.group_bursts;
    // Unlike the sort toggle, burst grouping rebuilds the visible list at once.
    refresh_visible(app);
  }
}

}  // namespace vt
