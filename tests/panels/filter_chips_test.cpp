// The chips of the active filters: one per filter, in order, with their texts.
#include <gtest/gtest.h>

#include <imgui.h>

#include "panels/filter_chips.h"

namespace vt {
namespace {

// Chips follow a fixed order: stars, colour, reject, tagged; only the colour chip carries a dot.
TEST(FilterChips, OneChipPerFilterInOrder) {
  FilterSettings f;
  EXPECT_TRUE(filter_chips(f).empty());

  f.min_stars = 5;
  f.color = 4;
  f.reject_mode = RejectMode::Only;
  f.tagged_only = true;
  auto chips = filter_chips(f);
  ASSERT_EQ(chips.size(), 4u);
  // Five stars reads "= 5★", while lower minimums read "≥ n★" as in the cases below.
  EXPECT_EQ(chips[0].text, "= 5★");
  EXPECT_EQ(chips[1].text, "Étiq. Bleu");
  EXPECT_EQ(chips[1].dot, IM_COL32(106, 167, 232, 255));
  EXPECT_EQ(chips[2].text, "Rejets seuls");
  EXPECT_EQ(chips[3].text, "Taguées");
  for (int i : {0, 2, 3}) EXPECT_FALSE(chips[i].dot.has_value());

  // Clearing one chip leaves the others in force.
  clear_filter(f, ChipFilter::Color);
  EXPECT_FALSE(f.color);
  EXPECT_EQ(f.min_stars, 5);
  clear_filter(f, ChipFilter::Reject);
  EXPECT_EQ(f.reject_mode, RejectMode::All);
  clear_filter(f, ChipFilter::Tagged);
  EXPECT_FALSE(f.tagged_only);
  clear_filter(f, ChipFilter::MinStars);
  // After the four clears the settings equal a default FilterSettings, so each clear restores its
  // field to the default value.
  EXPECT_EQ(f, FilterSettings{});
}

// Each case sets a single field through a designated initialiser, so exactly one chip appears; the
// default reject mode gives no chip.
TEST(FilterChips, Texts) {
  struct Case {
    FilterSettings f;
    const char* text;
  } cases[] = {
      {{.min_stars = 1}, "≥ 1★"},
      {{.min_stars = 4}, "≥ 4★"},
      {{.color = 1}, "Étiq. Rouge"},
      {{.color = 2}, "Étiq. Jaune"},
      {{.color = 3}, "Étiq. Vert"},
      {{.color = 5}, "Étiq. Violet"},
      {{.reject_mode = RejectMode::Hide}, "Masquer rejets"},
  };
  for (const Case& c : cases) {
    auto chips = filter_chips(c.f);
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_EQ(chips[0].text, c.text);
  }
}

}  // namespace
}  // namespace vt
