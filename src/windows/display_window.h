#pragma once
// The display settings window.
#include <string>

namespace vt {

struct AppState;

// The display settings: the thumbnail caption template.
void display_settings_body(std::string& thumb_label_template);

}  // namespace vt
