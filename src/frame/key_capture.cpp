#include "frame/key_capture.h"

#include <GLFW/glfw3.h>

#include <array>
#include <cmath>
#include <iterator>

namespace vt {

namespace {
KeyPresses g_presses;  // GUI thread only: GLFW calls back from glfwPollEvents
GLFWkeyfun g_previous = nullptr;

void on_key(GLFWwindow* window, int key, int scancode, int action, int mods) {
  record_key_event(g_presses, key, action, mods);
  if (g_previous) g_previous(window, key, scancode, action, mods);
}

// The shortcut keys in the order their actions are applied: a frame's actions
// keep this order, and a press of an earlier row than one already taken waits
// for the next frame. Keys of one row make one action. Read by the capture,
// the frame's share and the queue alike, so a key is added here alone.
enum class KeyView : uint8_t { Any, Grid, NotGrid, Loupe };
constexpr int32_t kRowForward = 2, kRowBack = -2;  // Move steps of a grid row

struct KeyBinding {
  std::array<int, 3> keys;  // 0: unused
  KeyActionKind kind;
  KeyView view = KeyView::Any;
  int32_t step = 0;   // Move: +1, -1, or a grid row
  uint8_t value = 0;  // SetStars (SetColor with Shift)
};

constexpr KeyBinding kKeyTable[] = {
    {{GLFW_KEY_RIGHT}, KeyActionKind::Move, KeyView::Any, 1},
    {{GLFW_KEY_LEFT}, KeyActionKind::Move, KeyView::Any, -1},
    {{GLFW_KEY_DOWN}, KeyActionKind::Move, KeyView::Grid, kRowForward},
    {{GLFW_KEY_UP}, KeyActionKind::Move, KeyView::Grid, kRowBack},
    {{GLFW_KEY_ENTER, GLFW_KEY_KP_ENTER, GLFW_KEY_SPACE}, KeyActionKind::Confirm},
    {{GLFW_KEY_ESCAPE}, KeyActionKind::Back, KeyView::NotGrid},
    {{GLFW_KEY_C}, KeyActionKind::Compare},
    {{GLFW_KEY_R}, KeyActionKind::Crop, KeyView::Loupe},
    {{GLFW_KEY_0}, KeyActionKind::SetStars, KeyView::Any, 0, 0},
    {{GLFW_KEY_1}, KeyActionKind::SetStars, KeyView::Any, 0, 1},
    {{GLFW_KEY_2}, KeyActionKind::SetStars, KeyView::Any, 0, 2},
    {{GLFW_KEY_3}, KeyActionKind::SetStars, KeyView::Any, 0, 3},
    {{GLFW_KEY_4}, KeyActionKind::SetStars, KeyView::Any, 0, 4},
    {{GLFW_KEY_5}, KeyActionKind::SetStars, KeyView::Any, 0, 5},
    {{GLFW_KEY_X}, KeyActionKind::ToggleReject},
    {{GLFW_KEY_T}, KeyActionKind::ToggleTag},
    {{GLFW_KEY_F2}, KeyActionKind::OpenRename},
    {{GLFW_KEY_G}, KeyActionKind::ShowGrid},
    {{GLFW_KEY_L}, KeyActionKind::ShowLoupe},
};

// The key's row in the table, from 1; 0 for a key that is no shortcut.
int key_row(int key) {
  for (size_t i = 0; i < std::size(kKeyTable); ++i)
    for (int k : kKeyTable[i].keys)
      if (k != 0 && k == key) return static_cast<int>(i) + 1;
  return 0;
}

bool shown_in(KeyView v, ViewMode view) {
  switch (v) {
    case KeyView::Any: return true;
    case KeyView::Grid: return view == ViewMode::Grid;
    case KeyView::NotGrid: return view != ViewMode::Grid;
    case KeyView::Loupe: return view == ViewMode::Loupe;
  }
  return false;
}
}  // namespace

void record_key_event(KeyPresses& presses, int key, int action, int mods) {
  if (action != GLFW_PRESS && action != GLFW_REPEAT) return;
  if (key_row(key) == 0) return;
  if (action == GLFW_REPEAT && !presses.empty() && presses.back().key == key) return;
  presses.push_back({key, (mods & GLFW_MOD_SHIFT) != 0});
}

KeyFrame take_key_frame(KeyPresses& presses) {
  KeyFrame frame;
  int last_row = 0;
  while (!presses.empty()) {
    const KeyPress& p = presses.front();
    const int row = key_row(p.key);
    const auto slot = static_cast<size_t>(p.key);
    if (frame.pressed.test(slot) || row < last_row) break;
    frame.pressed.set(slot);
    frame.shifted.set(slot, p.shift);
    last_row = row;
    presses.pop_front();
  }
  return frame;
}

KeyPresses& waiting_key_presses() { return g_presses; }

bool key_presses_waiting() { return !g_presses.empty(); }

// Installed before the toolkit's backend, which then chains to it, so every
// event reaches us even when the toolkit folds a press and release together.
void install_key_capture(GLFWwindow* window) { g_previous = glfwSetKeyCallback(window, on_key); }

int32_t row_step(float thumb_size) {
  const float step = std::floor(1400.0f / (thumb_size + 24.0f));
  if (!(step >= 1.0f)) return 1;  // also NaN
  if (step >= 2147483647.0f) return 2147483647;
  return static_cast<int32_t>(step);
}

std::vector<KeyAction> build_key_queue(const KeyFrame& frame, ViewMode view, float thumb_size) {
  std::vector<KeyAction> q;
  if (!frame.any()) return q;
  const int32_t rows = row_step(thumb_size);
  for (const KeyBinding& b : kKeyTable) {
    if (!shown_in(b.view, view)) continue;
    bool down = false, shift = false;
    for (int k : b.keys) {
      if (k == 0 || !frame.pressed.test(static_cast<size_t>(k))) continue;
      down = true;
      shift = shift || frame.shifted.test(static_cast<size_t>(k));
    }
    if (!down) continue;
    if (b.kind == KeyActionKind::SetStars) {
      q.push_back({shift ? KeyActionKind::SetColor : KeyActionKind::SetStars, 0, b.value});
    } else {
      const int32_t step = b.step == kRowForward ? rows : b.step == kRowBack ? -rows : b.step;
      q.push_back({b.kind, step});
    }
  }
  return q;
}

}  // namespace vt
