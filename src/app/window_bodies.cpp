// Window bodies of the workflows still to come: their windows open and close,
// their contents arrive with those workflows.
#include "app/app_state.h"
#include "views/panels.h"

namespace vt {

void rename_window(AppState&) {}

}  // namespace vt
