#pragma once
// Photo lists for tests of the views and the culling actions.
#include <optional>
#include <string>
#include <vector>

#include "state/app_state.h"

namespace vt::test {

// "/f/{stem}0.jpg" … "/f/{stem}{n-1}.jpg".
inline std::vector<std::string> photos(size_t n, const char* stem) {
  std::vector<std::string> v;
  for (size_t i = 0; i < n; ++i) v.push_back(std::string("/f/") + stem + std::to_string(i) + ".jpg");
  return v;
}

// A folder whose displayed list is `files`, every photo shown.
inline void show(AppState& app, const std::vector<std::string>& files, std::optional<size_t> current) {
  app.files = files;
  app.visible = files;
  app.current = current;
}

}  // namespace vt::test
