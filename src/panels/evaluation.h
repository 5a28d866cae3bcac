#pragma once
// The ÉVALUATION section: rating stars, colour swatches, "Taguer" and "Rejeter".
#include <cstdint>
#include <optional>

namespace vt {

struct AppState;

// The rating a click on star n asks for: the star equal to the rating clears it.
uint8_t star_click_rating(uint8_t stars, uint8_t n);

void rating_stars(AppState& app, uint8_t stars);
void color_swatches(AppState& app, std::optional<uint8_t> color);
void tag_button(AppState& app, bool tagged);
void reject_button(AppState& app, bool reject);

void evaluation_section_body(AppState& app);

}  // namespace vt
