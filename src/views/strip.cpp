#include "app/app_state.h"
#include "views/panels.h"

namespace vt {

void bottom_strip(AppState&) {}

}  // namespace vt
