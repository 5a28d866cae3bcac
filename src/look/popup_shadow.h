#pragma once
// The look's pop-up shadow (offset (0, 8), blur 24, black at alpha 160) under
// every menu, combo list and window, over what lies beneath them. The toolkit
// has none of its own: after each frame's draw data is made, a draw list of
// layered rounded rectangles goes in just before the pop-up's own list.
#include <imgui.h>

#include <vector>

namespace vt {

// One rectangle of the layered shadow; the layers together fade out over the blur.
struct ShadowLayer {
  ImVec2 min, max;
  float rounding = 0.0f;
  ImU32 colour = 0;
};
// The layers under a pop-up at [min, max] with corner radius `rounding`.
std::vector<ShadowLayer> shadow_layers(ImVec2 min, ImVec2 max, float rounding);

// Whether a window of these flags casts the shadow: pop-ups (menus, combo
// lists, context menus) and the titled top-level windows; not the panels,
// child regions or tooltips.
bool casts_shadow(ImGuiWindowFlags flags);

// Makes the current context draw the shadows from its next frame on; once per
// context (a second call changes nothing).
void install_popup_shadow();

}  // namespace vt
