#pragma once
// Operations on the application state owned by the catalogue: saving the
// sidecars, opening a folder, the displayed list and burst grouping.
#include <string>

namespace vt {

struct AppState;

void save_sidecars(AppState& app);                        // app/sidecar_save.cpp
void open_folder(AppState& app, const std::string& dir);  // app/folder_open.cpp
void refresh_visible(AppState& app);                      // app/displayed_list.cpp
void regroup_bursts(AppState& app);                       // app/burst_step.cpp (when due)

}  // namespace vt
