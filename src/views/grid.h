#pragma once
// The thumbnail grid of the central panel.
#include <cstddef>
#include <optional>
#include <string>

namespace vt {

struct AppState;

// What the grid reports back to the central panel after a frame.
struct GridClicks {
  std::optional<size_t> clicked;
  bool double_clicked = false;
};

// The grid's virtualised scroll area; returns the clicks of the frame.
GridClicks thumbnail_grid(AppState& app);
// A click selects; a double-click opens the loupe with the photo's burst in the strip.
void apply_grid_clicks(AppState& app, const GridClicks& clicks);

// The caption under a thumbnail, before fitting: the full file name for the
// bare file-name template (`kFilenameTemplate`), else the template expanded for the photo.
std::string cell_caption(const AppState& app, const std::string& path, size_t index);

}  // namespace vt
