#include "look/clear_fill.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

namespace vt {

namespace {

// The pixels whose centres lie in [a, b), as a rasteriser fills them.
int first_pixel(float a) { return int(std::ceil(a - 0.5f)); }

// Runs inside the toolkit's rendering, scissor test on: the command's clip
// rectangle is the rectangle to clear, its data the colour.
void clear_command(const ImDrawList*, const ImDrawCmd* cmd) {
  const ImDrawData* data = ImGui::GetDrawData();
  if (!data) return;
  const ImVec2 scale = data->FramebufferScale, origin = data->DisplayPos;
  const int x0 = first_pixel((cmd->ClipRect.x - origin.x) * scale.x);
  const int y0 = first_pixel((cmd->ClipRect.y - origin.y) * scale.y);
  const int x1 = first_pixel((cmd->ClipRect.z - origin.x) * scale.x);
  const int y1 = first_pixel((cmd->ClipRect.w - origin.y) * scale.y);
  if (x1 <= x0 || y1 <= y0) return;
  const int fb_height = int(data->DisplaySize.y * scale.y);
  glScissor(x0, fb_height - y1, x1 - x0, y1 - y0);
  const ImVec4 c = ImGui::ColorConvertU32ToFloat4(ImU32(reinterpret_cast<uintptr_t>(cmd->UserCallbackData)));
  glClearColor(c.x, c.y, c.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

void add_clear_fill(ImDrawList& list, ImVec2 min, ImVec2 max, ImU32 colour) {
  list.PushClipRect(min, max, false);
  list.AddCallback(clear_command, reinterpret_cast<void*>(uintptr_t(colour)));
  list.PopClipRect();
}

}  // namespace vt
