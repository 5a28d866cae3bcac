#include "app/app_state.h"
#include "app/frame_steps.h"

namespace vt {

// The local AI assistant is not wired in yet: the server stays "checking".
void poll_ai(AppState&) {}

}  // namespace vt
