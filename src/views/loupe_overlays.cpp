#include "views/loupe_overlays.h"

namespace vt {

// The tools and overlays are not built yet: the loupe already calls them at
// their places in its frame, and they draw nothing.
void loupe_tools(AppState&, const RectF&) {}
void clipping_overlay(ImDrawList*, const RectF&, const AppState&, const std::string&) {}
void sharpness_overlay(ImDrawList*, const RectF&, const AppState&, const std::string&) {}

}  // namespace vt
