#pragma once
// Counts written out in French: the noun takes its plural from 2 on, and
// also for none ("0 photos", as the empty strip reads).
#include <cstddef>
#include <string>

namespace vt {

inline std::string photo_count(size_t n) { return std::to_string(n) + (n == 1 ? " photo" : " photos"); }

}  // namespace vt
