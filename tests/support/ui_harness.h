#pragma once
// A headless toolkit context for driving the panel widgets with a simulated
// pointer: one window at the origin with no padding, frames at 60 per second.
#include <imgui.h>

#include <functional>

#include "look/fonts.h"
#include "look/style.h"
#include "support/headless_ui.h"

namespace vt::test {

class UiHarness {
 public:
  explicit UiHarness(float width = 320.0f, float height = 800.0f) : width_(width), height_(height) {
    make_headless_context();
  }
  ~UiHarness() { ImGui::DestroyContext(); }
  UiHarness(const UiHarness&) = delete;
  UiHarness& operator=(const UiHarness&) = delete;

  // One frame with the pointer at (x, y) and the primary button held or not.
  void frame(const std::function<void()>& body, ImVec2 pointer, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = pointer;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width_, height_));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##harness", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoMove);
    ImGui::PopStyleVar();
    body();
    ImGui::End();
    ImGui::Render();
  }

  // Pointer moved onto (x, y) after a pause longer than the double-click time,
  // pressed, released: three frames; returns after the release.
  void click(const std::function<void()>& body, ImVec2 at) {
    pause(body, at);
    frame(body, at, true);
    frame(body, at, false);
  }

  void double_click(const std::function<void()>& body, ImVec2 at) {
    pause(body, at);
    frame(body, at, true);
    frame(body, at, false);
    frame(body, at, true);
    frame(body, at, false);
  }

 private:
  void pause(const std::function<void()>& body, ImVec2 at) {
    ImGui::GetIO().DeltaTime = 0.5f;
    frame(body, at, false);
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  }

  float width_, height_;
};

}  // namespace vt::test
