#pragma once
// A rectangle of one colour filled by clearing it, not by drawing it. A window
// drawn by the processor shades every pixel a triangle covers, and the panels'
// fills cover most of the window: cleared, the same pixels cost next to
// nothing, so frames leave the processor to the decoders.
#include <imgui.h>

namespace vt {

// Adds to `list` the clear of [min, max) (window points) to `colour` (opaque),
// covering the pixels a filled rectangle there would cover. On the background
// list it comes before every window's drawing.
void add_clear_fill(ImDrawList& list, ImVec2 min, ImVec2 max, ImU32 colour);

}  // namespace vt
