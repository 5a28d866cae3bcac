#include "app/app_state.h"
#include "app/catalog_ops.h"

namespace vt {

void refresh_visible(AppState&) {}

}  // namespace vt
