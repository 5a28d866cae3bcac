#pragma once
// The single-photo view of the central panel: fit, zoom about the pointer, pan,
// the information box and the zoom box. `central_panel` calls it once per frame
// while the view mode is the loupe and the displayed list is not empty.
namespace vt {

struct AppState;

void loupe_view(AppState& app);

}  // namespace vt
