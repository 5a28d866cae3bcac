#pragma once
// The loupe's tool toggles and its clipping and sharpness overlays.
#include "views/rect_f.h"

#include <string>

struct ImDrawList;

namespace vt {

struct AppState;

// Column of the four tool toggles at the view's top-right.
void loupe_tools(AppState& app, const RectF& view);
// Painted over the image rectangle with the painter clipped to the view.
void clipping_overlay(ImDrawList* clipped, const RectF& image, const AppState& app,
                      const std::string& path);
void sharpness_overlay(ImDrawList* clipped, const RectF& image, const AppState& app,
                       const std::string& path);

}  // namespace vt
