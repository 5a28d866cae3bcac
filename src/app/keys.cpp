/*
 * These frame steps do nothing: no key is captured, handled or prefetched.
 */
#include "app/app_state.h"
#include "app/frame_steps.h"

namespace vt {

void install_key_capture(GLFWwindow*) {}
void handle_keys(AppState&) {}
void end_key_frame() {}
void loupe_prefetch(AppState&) {}

}  // namespace vt
