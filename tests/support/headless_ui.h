#pragma once
// A headless toolkit context for tests and benchmarks: no settings file, a
// fixed display, 60 frames per second and a baked font atlas (the program's
// own fonts and style when asked), so widgets lay out without a window.
#include <imgui.h>

#include "look/fonts.h"
#include "look/style.h"

namespace vt::test {

// Creates the context; returns whether the program's fonts were loaded.
inline bool make_headless_context(ImVec2 display = ImVec2(1400, 900), bool program_look = true) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = display;
  io.DeltaTime = 1.0f / 60.0f;
  bool fonts = false;
  if (program_look) {
    fonts = load_fonts();
    fill_style(ImGui::GetStyle());
  }
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  return fonts;
}

}  // namespace vt::test
