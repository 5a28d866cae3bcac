#pragma once
// The context menu of a grid cell: the file windows, and the AI requests about
// the clicked photo and its burst.
#include <cstddef>
#include <string>

namespace vt {

struct AppState;

// Body of the open menu. `photo` is the clicked cell's photo (not necessarily
// the current one); `burst_length` is 1 unless burst grouping is on.
void photo_context_menu(AppState& app, bool ai_ready, const std::string& photo, size_t burst_length);

// "⊞ Comparer la rafale": the clicked photo becomes current (a burst open in
// the strip is closed, or it would stay the current photo) and the compare
// view opens on its burst.
void compare_burst_of(AppState& app, const std::string& photo);

}  // namespace vt
