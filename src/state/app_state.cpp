/*
 * Builds the application state: opens the four permanent result channels and starts the save,
 * burst and develop timers at one shared instant.
 */
#include "state/app_state.h"

namespace vt {

AppState::AppState() {
  std::tie(preview_tx, preview_rx) = channel<DecodeResult>();
  std::tie(exif_tx, exif_rx) = channel<ExifResult>();
  std::tie(auto_tx, auto_rx) = channel<DevelopResult>();
  std::tie(develop_tx, develop_rx) = channel<DevelopResult>();
  const Instant now = Clock::now();
  last_save = now;
  last_burst_grouping = now;
  last_develop_change = now;
}

}  // namespace vt
