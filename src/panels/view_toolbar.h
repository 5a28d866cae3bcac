#pragma once
// The three controls at the right end of the filter toolbar: display
// settings, the sort order and burst grouping.
namespace vt {

struct AppState;

// Width the three controls take together, spaces included.
float view_toolbar_width(const AppState& app);
// Lays the controls out from `right` leftwards, centred on `centre_y`.
void view_toolbar(AppState& app, float right, float centre_y);

}  // namespace vt
