#include "app/app_state.h"
#include "app/catalog_ops.h"

namespace vt {

void open_folder(AppState&, const std::string&) {}

}  // namespace vt
