#pragma once
// The closable chips of the filter toolbar, one per filter in force.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/filters.h"

namespace vt {

enum class ChipFilter : uint8_t { MinStars, Color, Reject, Tagged };

struct FilterChip {
  ChipFilter filter;
  std::string text;
  std::optional<uint32_t> dot;  // ImU32 of the colour chip's dot
};

// In the order stars, colour, rejects, tagged.
std::vector<FilterChip> filter_chips(const FilterSettings& f);

// What a click on the chip does: clears that filter only.
void clear_filter(FilterSettings& f, ChipFilter which);

}  // namespace vt
