/*
 * Lists the parent folders searched for mounted memory cards, from an environment override or the
 * usual mount points.
 */
#include "platform/card_roots.h"

#include <cstdlib>

namespace vt {

std::vector<std::string> card_mount_parents() {
  std::vector<std::string> out;
  if (const char* roots = std::getenv("VANTELLE_CARD_ROOTS")) {
    std::string all(roots);
    size_t start = 0;
    // Empty segments are skipped: "a::b:" gives "a" and "b". An override that is set but empty
    // gives an empty list, not the defaults.
    while (start <= all.size()) {
      size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      if (end > start) out.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }
  const char* user = std::getenv("USER");
  // A user name containing '/' is not used to build the per-user paths.
  if (user && *user && std::string(user).find('/') == std::string::npos) {
    out.push_back(std::string("/media/") + user);
    out.push_back(std::string("/run/media/") + user);
  }
  out.push_back("/media");
  out.push_back("/mnt");
  return out;
}

}  // namespace vt
