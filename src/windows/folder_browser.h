#pragma once
// The in-app browser "Choisir un dossier", used when no picker program is installed.
#include "state/app_state.h"

namespace vt {

// The browser window, shown while app.folder_browser_dir is set.
void folder_browser_window(AppState& app);

}  // namespace vt
