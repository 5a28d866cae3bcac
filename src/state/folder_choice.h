#pragma once
// Choosing a folder to open: the native picker, or the in-app browser
// "Choisir un dossier" when no picker program is installed.
#include <optional>
#include <string>

#include "state/app_state.h"

namespace vt {

// Runs the picker and applies the chosen folder to `use`, marking that the
// picker had the input meanwhile; without a picker program, opens the
// browser at the home folder for it instead.
void choose_folder(AppState& app, FolderUse use = FolderUse::OpenFolder);

// The folder setting a destination use writes; null for the other uses.
std::optional<std::string>* folder_slot(AppState& app, FolderUse use);

// Opens the folder, starts the scan of an ingest source, or stores a destination.
void use_folder(AppState& app, FolderUse use, const std::string& dir);

}  // namespace vt
