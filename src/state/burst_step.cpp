#include "state/app_state.h"
#include "state/displayed_list.h"
#include "state/repaint.h"
#include "catalog/bursts.h"

namespace vt {

void regroup_bursts(AppState& app) {
  if (!app.bursts_dirty) return;
  const Instant now = app.clock();
  // A clock that seems to run backwards counts as no time elapsed.
  const auto elapsed = now > app.last_burst_grouping ? now - app.last_burst_grouping : Clock::duration(0);
  // Summaries stream in one by one; grouping at most twice a second keeps the frame cheap.
  if (elapsed < kRegroupInterval) return;
  app.bursts_dirty = false;
  app.last_burst_grouping = now;
  BurstGrouping grouping = compute_bursts(app.files, app.exif);
  app.bursts = std::move(grouping.bursts);
  app.burst_index = std::move(grouping.index);
  if (app.group_bursts) refresh_visible(app);
}

}  // namespace vt
