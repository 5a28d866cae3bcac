#include "app/app_state.h"
#include "views/panels.h"

namespace vt {

void central_panel(AppState&) {}

}  // namespace vt
