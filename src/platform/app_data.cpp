/*
 * Chooses where the application keeps its data, following the XDG base-directory rules with a
 * working-directory fallback.
 */
#include "platform/app_data.h"

#include <cstdlib>

namespace vt {

std::optional<std::string> local_app_data_dir() {
  // A relative XDG_DATA_HOME is ignored, as the XDG rules require.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') return std::string(x);
  if (const char* h = std::getenv("HOME"); h && h[0] != '\0') return std::string(h) + "/.local/share";
  return std::nullopt;
}

std::string vantelle_data_dir() {
  if (auto d = local_app_data_dir()) return *d + "/vantelle";
  return "./vantelle";
}

}  // namespace vt
