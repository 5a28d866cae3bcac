#pragma once
// The compare view: two to four photos side by side at one shared zoom and pan.
namespace vt {

struct AppState;

// Key C and "⊞ Comparer la rafale": enters the compare view from the current
// photo's burst or its neighbours in the displayed list, or leaves it.
void toggle_compare(AppState& app);
// C, Enter, Space and Escape in the compare view: back to the grid, selecting
// the compared photo there when it is displayed.
void leave_compare(AppState& app);
// Body of the central panel while the view mode is the compare view.
void compare_view(AppState& app);

}  // namespace vt
