#pragma once
// Choosing a folder to open: the native picker, or the in-app browser
// "Choisir un dossier" when no picker program is installed.
namespace vt {

struct AppState;

// Runs the picker and opens the chosen folder; without a picker program,
// opens the browser at the home folder instead.
void choose_folder(AppState& app);

// The browser window, shown while app.folder_browser_dir is set.
void folder_browser_window(AppState& app);

}  // namespace vt
