#pragma once
// Keyboard shortcuts: the keys pressed in one frame (every press and
// auto-repeat, which the toolkit's key state loses when a press and its
// release fall into one frame) and the queue of actions they make.
#include <bitset>
#include <cstdint>
#include <vector>

#include "app/app_state.h"

namespace vt {

inline constexpr int kKeySlots = 512;  // GLFW key codes stay below this

// Keys that saw a press or an auto-repeat in this frame.
struct KeyFrame {
  std::bitset<kKeySlots> pressed;
  bool shift = false;  // a key-down of this frame carried Shift
  bool any() const { return pressed.any(); }
};

// Records one GLFW key event (key code, GLFW_PRESS/REPEAT/RELEASE, mods).
void record_key_event(KeyFrame& frame, int key, int action, int mods);

enum class KeyActionKind : uint8_t {
  Move,
  Confirm,
  Back,
  SetStars,
  SetColor,
  ToggleReject,
  ToggleTag,
  OpenRename,
  Compare,
  Crop,
};

struct KeyAction {
  KeyActionKind kind;
  int32_t step = 0;   // Move
  uint8_t value = 0;  // SetStars, SetColor
  bool operator==(const KeyAction&) const = default;
};

// Up and Down move by this many photos: a fixed width of 1400 divided by the
// cell pitch, not the grid's column count.
int32_t row_step(float thumb_size);

// The frame's actions in their fixed order, at most one per key.
std::vector<KeyAction> build_key_queue(const KeyFrame& frame, bool shift, ViewMode view,
                                       float thumb_size);

// Applies one action to the state (each sees the effects of the ones before).
void apply_key_action(AppState& app, const KeyAction& action);

// The frame's key events recorded by the installed callback (GUI thread).
KeyFrame& current_key_frame();

}  // namespace vt
