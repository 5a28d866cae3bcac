#pragma once
// The bottom strip: its panel body and its action on an open burst.
namespace vt {

struct AppState;

// "✓ Garder cette photo": rejects every photo of the burst open in the strip
// except the one kept (the current photo when it is in the burst, else the
// strip's selected photo). Nothing without an open burst or a current photo.
void keep_strip_photo(AppState& app);

// The bottom strip: the displayed photos, or the burst open in it.
void bottom_strip(AppState& app);

}  // namespace vt
