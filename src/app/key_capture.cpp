/*
 * Captures GLFW key events into a queue of presses, cuts that queue into per-frame key sets and
 * turns each set into shortcut actions. The installed callback records presses and auto-repeats of
 * shortcut keys, then passes each event to the callback that was set before. take_key_frame drains
 * presses in their arrival order until a key repeats or a key of an earlier row comes. The
 * remaining presses wait for later frames, so quick sequences keep their order. build_key_queue
 * emits the set's actions in a fixed order, with some actions depending on the view mode.
 */
#include "app/key_capture.h"

#include <GLFW/glfw3.h>

#include <cmath>

#include "app/frame_steps.h"

namespace vt {

namespace {
// Presses wait here across frames until take_key_frame drains them; key_presses_waiting reports
// any left over.
KeyPresses g_presses;  // GUI thread only: GLFW calls back from glfwPollEvents
// The key callback that was set before ours, called after recording; null when there was none.
GLFWkeyfun g_previous = nullptr;

void on_key(GLFWwindow* window, int key, int scancode, int action, int mods) {
  record_key_event(g_presses, key, action, mods);
  if (g_previous) g_previous(window, key, scancode, action, mods);
}

// Where build_key_queue tests the key, from 1; keys of one row make one
// action; 0 for a key that is no shortcut.
int key_row(int key) {
  switch (key) {
    case GLFW_KEY_RIGHT: return 1;
    case GLFW_KEY_LEFT: return 2;
    case GLFW_KEY_DOWN: return 3;
    case GLFW_KEY_UP: return 4;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
    case GLFW_KEY_SPACE: return 5;
    case GLFW_KEY_ESCAPE: return 6;
    case GLFW_KEY_C: return 7;
    case GLFW_KEY_R: return 8;
    case GLFW_KEY_0:
    case GLFW_KEY_1:
    case GLFW_KEY_2:
    case GLFW_KEY_3:
    case GLFW_KEY_4:
    // Digits 0 to 5 take rows 9 to 14. Pressing 5 then 3 therefore splits into two frames, since
    // 3's row, 12, is below 5's row, 14.
    case GLFW_KEY_5: return 9 + (key - GLFW_KEY_0);
    case GLFW_KEY_X: return 15;
    case GLFW_KEY_T: return 16;
    case GLFW_KEY_F2: return 17;
    case GLFW_KEY_G: return 18;
    case GLFW_KEY_L: return 19;
    default: return 0;
  }
}
}  // namespace

void record_key_event(KeyPresses& presses, int key, int action, int mods) {
  if (action != GLFW_PRESS && action != GLFW_REPEAT) return;
  if (key_row(key) == 0) return;
  // An auto-repeat of the key just queued adds nothing, so a held key does not pile up while
  // frames lag. A repeat that follows another key's press is kept.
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
    // Stops at a key already taken in this frame or at a row below the last one taken. For
    // example, Right, Left, Right gives one frame with Right and Left (rows 1 and 2), and the
    // second Right waits for the next frame. Left then Right also splits, because row 1 is below
    // row 2.
    if (frame.pressed.test(slot) || row < last_row) break;
    frame.pressed.set(slot);
    frame.shifted.set(slot, p.shift);
    last_row = row;
    presses.pop_front();
  }
  return frame;
}

// The queue the frame step drains, the same one the callback fills.
KeyPresses& waiting_key_presses() { return g_presses; }

bool key_presses_waiting() { return !g_presses.empty(); }

// Installed before the toolkit's backend, which then chains to it, so every
// event reaches us even when the toolkit folds a press and release together.
void install_key_capture(GLFWwindow* window) { g_previous = glfwSetKeyCallback(window, on_key); }

int32_t row_step(float thumb_size) {
  // Each cell is the thumbnail size plus 24, fitted into a fixed 1400; a size of 176 gives
  // floor(1400 / 200) = 7.
  const float step = std::floor(1400.0f / (thumb_size + 24.0f));
  // A step under one, from a size above 1376, gives 1, and so does NaN.
  if (!(step >= 1.0f)) return 1;  // also NaN
  // Clamped before the cast so that a huge or infinite step, such as 1400 / 0 at a size of -24,
  // cannot overflow int32.
  if (step >= 2147483647.0f) return 2147483647;
  return static_cast<int32_t>(step);
}

std::vector<KeyAction> build_key_queue(const KeyFrame& frame, ViewMode view, float thumb_size) {
  std::vector<KeyAction> q;
  // An empty frame gives an empty queue.
  if (!frame.any()) return q;
  auto down = [&](int key) { return frame.pressed.test(static_cast<size_t>(key)); };
  const int32_t rows = row_step(thumb_size);
  if (down(GLFW_KEY_RIGHT)) q.push_back({KeyActionKind::Move, 1});
  if (down(GLFW_KEY_LEFT)) q.push_back({KeyActionKind::Move, -1});
  // Up and Down move by a whole row of photos only in the grid view.
  if (view == ViewMode::Grid && down(GLFW_KEY_DOWN)) q.push_back({KeyActionKind::Move, rows});
  if (view == ViewMode::Grid && down(GLFW_KEY_UP)) q.push_back({KeyActionKind::Move, -rows});
  if (down(GLFW_KEY_ENTER) || down(GLFW_KEY_KP_ENTER) || down(GLFW_KEY_SPACE))
    q.push_back({KeyActionKind::Confirm});
  // Back is only offered outside the grid, and Crop only in the loupe.
  if (view != ViewMode::Grid && down(GLFW_KEY_ESCAPE)) q.push_back({KeyActionKind::Back});
  if (down(GLFW_KEY_C)) q.push_back({KeyActionKind::Compare});
  if (view == ViewMode::Loupe && down(GLFW_KEY_R)) q.push_back({KeyActionKind::Crop});
  // Shift with a digit sets a colour label, while a bare digit sets stars; the value carried is
  // the digit, from 0 to 5.
  for (uint8_t digit = 0; digit <= 5; ++digit) {
    const auto slot = static_cast<size_t>(GLFW_KEY_0 + digit);
    if (!frame.pressed.test(slot)) continue;
    const bool shift = frame.shifted.test(slot);
    q.push_back({shift ? KeyActionKind::SetColor : KeyActionKind::SetStars, 0, digit});
  }
  if (down(GLFW_KEY_X)) q.push_back({KeyActionKind::ToggleReject});
  if (down(GLFW_KEY_T)) q.push_back({KeyActionKind::ToggleTag});
  if (down(GLFW_KEY_F2)) q.push_back({KeyActionKind::OpenRename});
  if (down(GLFW_KEY_G)) q.push_back({KeyActionKind::ShowGrid});
  if (down(GLFW_KEY_L)) q.push_back({KeyActionKind::ShowLoupe});
  return q;
}

}  // namespace vt
