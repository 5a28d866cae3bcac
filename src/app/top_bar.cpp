/*
 * Supplies the top panel's body, which draws nothing and ignores the state.
 */
#include "app/app_state.h"
#include "views/panels.h"

namespace vt {

void top_panel(AppState&) {}

}  // namespace vt
