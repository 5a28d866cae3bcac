#pragma once
// The one rule naming the photo every action works on.
#include <optional>
#include <string>

namespace vt {

struct AppState;

// Compare view: the selected pane (when in range); else an open, non-empty burst
// strip: its photo at min(strip_index, last); else the displayed list's current
// photo (when in range); else none.
std::optional<std::string> current_photo(const AppState& app);

}  // namespace vt
