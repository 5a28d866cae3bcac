#pragma once
// Photo paths compared as paths: component by component, each component by the
// bytes of its UTF-8 text, a component that is a prefix of the other first.
#include <string_view>

namespace vt {

// <0, 0 or >0. Runs of '/' separate components; a separator ranks below every byte.
int path_compare(std::string_view a, std::string_view b);
inline bool path_less(std::string_view a, std::string_view b) { return path_compare(a, b) < 0; }
inline bool path_equal(std::string_view a, std::string_view b) { return path_compare(a, b) == 0; }

}  // namespace vt
