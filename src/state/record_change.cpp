/*
 * Sets both dirty flags, so one changed record reaches both sidecars.
 */
#include "state/record_change.h"

#include "state/app_state.h"

namespace vt {

void mark_record_changed(AppState& app) {
  app.sidecar_dirty = true;
  app.xmp_dirty = true;
}

}  // namespace vt
