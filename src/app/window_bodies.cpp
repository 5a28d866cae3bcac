// Window bodies of the file workflows: their windows open
// and close, their contents arrive with those workflows.
#include "app/app_state.h"
#include "views/panels.h"

namespace vt {

void transfer_window(AppState&) {}
void export_window(AppState&) {}
void rename_window(AppState&) {}
void display_settings_body(std::string&) {}
void ingest_window(AppState&) {}

}  // namespace vt
