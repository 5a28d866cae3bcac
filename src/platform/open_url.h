#pragma once
#include <string>

namespace vt {

// Opens a web page in the default browser (xdg-open, no shell); failures are ignored.
void open_url(const std::string& url);

}  // namespace vt
