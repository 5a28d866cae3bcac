#include "app/key_capture.h"

#include <GLFW/glfw3.h>

#include <cmath>

#include "app/frame_steps.h"

namespace vt {

namespace {
KeyFrame g_frame;  // GUI thread only: GLFW calls back from glfwPollEvents
GLFWkeyfun g_previous = nullptr;

void on_key(GLFWwindow* window, int key, int scancode, int action, int mods) {
  record_key_event(g_frame, key, action, mods);
  if (g_previous) g_previous(window, key, scancode, action, mods);
}
}  // namespace

void record_key_event(KeyFrame& frame, int key, int action, int mods) {
  if (action != GLFW_PRESS && action != GLFW_REPEAT) return;
  if (key < 0 || key >= kKeySlots) return;
  frame.pressed.set(static_cast<size_t>(key));
  if (mods & GLFW_MOD_SHIFT) frame.shift = true;
}

KeyFrame& current_key_frame() { return g_frame; }

// Installed before the toolkit's backend, which then chains to it, so every
// event reaches us even when the toolkit folds a press and release together.
void install_key_capture(GLFWwindow* window) { g_previous = glfwSetKeyCallback(window, on_key); }

void end_key_frame() { g_frame = KeyFrame{}; }

int32_t row_step(float thumb_size) {
  const float step = std::floor(1400.0f / (thumb_size + 24.0f));
  if (!(step >= 1.0f)) return 1;  // also NaN
  if (step >= 2147483647.0f) return 2147483647;
  return static_cast<int32_t>(step);
}

std::vector<KeyAction> build_key_queue(const KeyFrame& frame, bool shift, ViewMode view,
                                       float thumb_size) {
  std::vector<KeyAction> q;
  if (!frame.any()) return q;
  auto down = [&](int key) { return frame.pressed.test(static_cast<size_t>(key)); };
  const int32_t rows = row_step(thumb_size);
  if (down(GLFW_KEY_RIGHT)) q.push_back({KeyActionKind::Move, 1});
  if (down(GLFW_KEY_LEFT)) q.push_back({KeyActionKind::Move, -1});
  if (view == ViewMode::Grid && down(GLFW_KEY_DOWN)) q.push_back({KeyActionKind::Move, rows});
  if (view == ViewMode::Grid && down(GLFW_KEY_UP)) q.push_back({KeyActionKind::Move, -rows});
  if (down(GLFW_KEY_ENTER) || down(GLFW_KEY_KP_ENTER) || down(GLFW_KEY_SPACE))
    q.push_back({KeyActionKind::Confirm});
  if (view != ViewMode::Grid && down(GLFW_KEY_ESCAPE)) q.push_back({KeyActionKind::Back});
  if (down(GLFW_KEY_C)) q.push_back({KeyActionKind::Compare});
  if (view == ViewMode::Loupe && down(GLFW_KEY_R)) q.push_back({KeyActionKind::Crop});
  for (uint8_t digit = 0; digit <= 5; ++digit) {
    if (!down(GLFW_KEY_0 + digit)) continue;
    q.push_back({shift ? KeyActionKind::SetColor : KeyActionKind::SetStars, 0, digit});
  }
  if (down(GLFW_KEY_X)) q.push_back({KeyActionKind::ToggleReject});
  if (down(GLFW_KEY_T)) q.push_back({KeyActionKind::ToggleTag});
  if (down(GLFW_KEY_F2)) q.push_back({KeyActionKind::OpenRename});
  return q;
}

}  // namespace vt
