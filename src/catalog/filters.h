/*
 * Value-comparable filter settings; the defaults leave stars and colour unset, tagged-only off and
 * the reject mode All.
 */
#pragma once
#include <cstdint>
#include <optional>

namespace vt {

enum class RejectMode : uint8_t { All = 0, Hide = 1, Only = 2 };

struct FilterSettings {
  std::optional<uint8_t> min_stars;
  std::optional<uint8_t> color;
  bool tagged_only = false;
  RejectMode reject_mode = RejectMode::All;
  bool operator==(const FilterSettings&) const = default;
};

}  // namespace vt
