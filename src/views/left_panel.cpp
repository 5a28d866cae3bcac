/*
 * Provides the left panel's frame function, whose body draws nothing.
 */
#include "app/app_state.h"
#include "views/panels.h"

namespace vt {

void left_panel_frame(AppState&) {}

}  // namespace vt
