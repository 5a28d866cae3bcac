#pragma once
#include <optional>
#include <string>

namespace vt {

// The local application-data folder: $XDG_DATA_HOME when set and absolute,
// else $HOME/.local/share; absent when neither is usable.
std::optional<std::string> local_app_data_dir();

// "<app data>/vantelle", or "./vantelle" when there is no app-data folder.
std::string vantelle_data_dir();

}  // namespace vt
