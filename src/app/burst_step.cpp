/*
 * Regrouping bursts leaves the state untouched; no burst is formed or cleared here.
 */
#include "app/app_state.h"
#include "app/catalog_ops.h"

namespace vt {

void regroup_bursts(AppState&) {}

}  // namespace vt
