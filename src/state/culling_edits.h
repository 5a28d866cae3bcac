#pragma once
// Star rating and colour label of the current photo, and the IPTC batch form.
#include <cstdint>
#include <functional>

#include "catalog/meta.h"

namespace vt {

struct AppState;

// Runs `change` on the current photo's record (created when absent), marks the
// record changed and refreshes the displayed list. No current photo: nothing.
void edit_current(AppState& app, const std::function<void(ImageMeta&)>& change);

// Stores `stars` as passed (no toggle, no range check) in the current photo's
// record, sets both dirty flags and refreshes the displayed list. No current photo: nothing.
void set_stars(AppState& app, uint8_t stars);

// Same, but a label equal to the present one is removed; any value (0 included) is a label.
void set_color_label(AppState& app, uint8_t color);

// The seven form texts trimmed; keywords split at commas, blank pieces dropped.
IptcData iptc_from_form(const AppState& app);

}  // namespace vt
