#include "app/app_state.h"
#include "views/panels.h"

namespace vt {

void toolbar_panel(AppState&) {}

}  // namespace vt
