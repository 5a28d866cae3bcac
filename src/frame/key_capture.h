#pragma once
// Keyboard shortcuts: every key-down in the order it came (a press and its
// release may fall into one frame, which the toolkit's key state loses),
// the share of them one frame applies, and the queue of actions they make.
#include <bitset>
#include <cstdint>
#include <deque>
#include <vector>

#include "state/app_state.h"

struct GLFWwindow;

namespace vt {

inline constexpr int kKeySlots = 512;  // GLFW key codes stay below this

// One key-down of a shortcut key, with the Shift state it carried.
struct KeyPress {
  int key = 0;
  bool shift = false;
  bool operator==(const KeyPress&) const = default;
};

// Key-downs not applied yet, oldest first.
using KeyPresses = std::deque<KeyPress>;

// Records one GLFW key event (key code, GLFW_PRESS/REPEAT/RELEASE, mods).
// Only shortcut keys are kept. An auto-repeat of the key still waiting last
// is dropped, so a held key moves at most once per frame and stops with its
// release however slow the frames are.
void record_key_event(KeyPresses& presses, int key, int action, int mods);

// The keys one frame applies, each at most once.
struct KeyFrame {
  std::bitset<kKeySlots> pressed;
  std::bitset<kKeySlots> shifted;  // that key's press carried Shift
  bool any() const { return pressed.any(); }
};

// Takes the frame's share from the oldest press on, stopping before the first
// press that the frame's queue would merge with an earlier one (the same key)
// or apply before an earlier one (a key tested earlier by build_key_queue).
// What is left waits for the next frame, so typing is never merged or
// reordered however many presses a slow frame sees.
KeyFrame take_key_frame(KeyPresses& presses);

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
  ShowGrid,
  ShowLoupe,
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

// The frame's actions in their fixed order, at most one per key; a digit
// sets a colour label when its own press carried Shift.
std::vector<KeyAction> build_key_queue(const KeyFrame& frame, ViewMode view, float thumb_size);

// The presses recorded by the installed callback (GUI thread).
KeyPresses& waiting_key_presses();

// Installs the callback that records key events, before the toolkit's own.
void install_key_capture(GLFWwindow* window);

// Key presses left for the next frame.
bool key_presses_waiting();

}  // namespace vt
