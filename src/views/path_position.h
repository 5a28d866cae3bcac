#pragma once
// Finding a photo in a list of photo paths.
#include <optional>
#include <string>
#include <vector>

#include "util/path_order.h"

namespace vt {

// Position of the first photo of `list` equal to `photo`, compared as paths.
inline std::optional<size_t> position_of(const std::vector<std::string>& list,
                                         const std::string& photo) {
  for (size_t i = 0; i < list.size(); ++i)
    if (path_equal(list[i], photo)) return i;
  return std::nullopt;
}

}  // namespace vt
