#pragma once
// The bottom strip's panel body; its button "✓ Garder cette photo" calls
// keep_strip_photo (state/record_edits.h).
namespace vt {

struct AppState;

// The bottom strip: the displayed photos, or the burst open in it.
void bottom_strip(AppState& app);

}  // namespace vt
