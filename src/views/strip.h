#pragma once
// The bottom strip's action on an open burst (its panel body is `bottom_strip`, views/panels.h).
namespace vt {

struct AppState;

// "✓ Garder cette photo": rejects every photo of the burst open in the strip
// except the one kept (the current photo when it is in the burst, else the
// strip's selected photo). Nothing without an open burst or a current photo.
void keep_strip_photo(AppState& app);

}  // namespace vt
