/*
 * The worker result intake takes nothing in and leaves the state unchanged.
 */
#include "app/app_state.h"
#include "app/frame_steps.h"

namespace vt {

void take_in_results(AppState&) {}

}  // namespace vt
