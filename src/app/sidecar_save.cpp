#include "app/app_state.h"
#include "app/catalog_ops.h"

namespace vt {

void save_sidecars(AppState&) {}

}  // namespace vt
