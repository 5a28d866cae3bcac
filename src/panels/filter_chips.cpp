/*
 * Builds the chips for the active filters from FilterSettings, one for each set filter in a fixed
 * order, each naming the filter it clears, its text and an optional colour; clear_filter resets
 * the filter behind a chip.
 */
#include "panels/filter_chips.h"

#include "catalog/color_labels.h"
#include "look/style.h"

namespace vt {

std::vector<FilterChip> filter_chips(const FilterSettings& f) {
  std::vector<FilterChip> chips;
  if (f.min_stars) {
    unsigned n = *f.min_stars;
    // With 5 as the minimum only 5 stars match, hence "= 5★"; 3 gives "≥ 3★".
    chips.push_back({ChipFilter::MinStars, n == 5 ? "= 5★" : "≥ " + std::to_string(n) + "★", {}});
  }
  if (f.color) {
    // A label outside 1..5 matches no colour; its chip still lets the user clear it.
    if (const ColorLabel* label = color_label(f.color))
      chips.push_back({ChipFilter::Color, "Étiq. " + std::string(label->name), label_colour(label->value)});
    else
      chips.push_back({ChipFilter::Color, "Étiq. " + std::to_string(*f.color), {}});
  }
  // RejectMode::All produces no chip.
  if (f.reject_mode == RejectMode::Hide) chips.push_back({ChipFilter::Reject, "Masquer rejets", {}});
  if (f.reject_mode == RejectMode::Only) chips.push_back({ChipFilter::Reject, "Rejets seuls", {}});
  if (f.tagged_only) chips.push_back({ChipFilter::Tagged, "Taguées", {}});
  return chips;
}

void clear_filter(FilterSettings& f, ChipFilter which) {
  // Each case restores the setting for which filter_chips emits no chip, so the cleared chip is
  // gone on the next build.
  switch (which) {
    case ChipFilter::MinStars: f.min_stars.reset(); break;
    case ChipFilter::Color: f.color.reset(); break;
    case ChipFilter::Reject: f.reject_mode = RejectMode::All; break;
    case ChipFilter::Tagged: f.tagged_only = false; break;
  }
}

}  // namespace vt
