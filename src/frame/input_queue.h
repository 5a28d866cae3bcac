#pragma once
// The window's input events in the order they came, handed to the toolkit a
// frame's share at a time. The toolkit reads a state per frame (pointer
// position, buttons and keys held): a press and its release within one slow
// frame would leave no trace, and a press seen where the pointer is at the
// frame's start, not where it was pressed, misses its button. So a frame
// takes events only up to the first one that would hide an earlier one, and
// the rest waits for the next frame.
#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <vector>

namespace vt {

inline constexpr int kInputButtons = 5;  // the toolkit's mouse buttons
inline constexpr int kInputKeys = 512;   // the toolkit's key slots; GLFW codes stay below

struct InputEvent {
  enum class Kind : uint8_t { Pointer, Button, Wheel, Key, Char, Enter, Focus };
  Kind kind = Kind::Pointer;
  float x = 0.0f, y = 0.0f;  // Pointer: position in the window; Wheel: horizontal and vertical notches
  int code = 0;              // Button: index; Key: key code; Char: code point
  bool on = false;           // Button, Key: held; Enter: pointer inside the window; Focus: focused

  static InputEvent pointer(float x, float y) { return {Kind::Pointer, x, y, 0, false}; }
  static InputEvent button(int index, bool down) { return {Kind::Button, 0, 0, index, down}; }
  static InputEvent wheel(float dx, float dy) { return {Kind::Wheel, dx, dy, 0, false}; }
  static InputEvent key(int code, bool down) { return {Kind::Key, 0, 0, code, down}; }
  static InputEvent text(unsigned code_point) { return {Kind::Char, 0, 0, int(code_point), false}; }
  static InputEvent enter(bool inside) { return {Kind::Enter, 0, 0, 0, inside}; }
  static InputEvent focus(bool focused) { return {Kind::Focus, 0, 0, 0, focused}; }
};

// What the events so far leave held, kept from frame to frame.
struct InputState {
  bool has_pointer = false;  // a position is known
  float x = 0.0f, y = 0.0f;
  bool inside = false;   // the pointer is over the window
  bool focused = false;  // the window has the keyboard
  std::array<bool, kInputButtons> buttons{};
  std::bitset<kInputKeys> keys;
  // The toolkit is given a position while the pointer is over the window or
  // the window is focused (a drag that leaves it goes on).
  bool pointer_known() const { return has_pointer && (inside || focused); }
};

// One frame's share: the state after its events, and what it adds up.
struct FrameInput {
  InputState state;
  float wheel_x = 0.0f, wheel_y = 0.0f;
  std::vector<unsigned> chars;
  std::vector<bool> focus_changes;  // in order
  bool took_any = false;            // at least one event was taken
};

class InputQueue {
 public:
  // What was held before the first event (the pointer where it already is).
  void seed(const InputState& state) { state_ = state; }
  void push(const InputEvent& e) { events_.push_back(e); }
  bool empty() const { return events_.empty(); }

  // Drops every event not taken yet, as input that another window owned (a
  // modal dialog took the presses and their releases alike), and goes on from
  // `now` with no button or key held.
  void drop_waiting(const InputState& now);

  // Takes events from the oldest on and stops before the first one that:
  // - changes a button or key that already changed in this frame (a press
  //   and its release reach the toolkit in two frames);
  // - moves the pointer, turns the wheel, changes a key or types after a
  //   button changed in this frame (the press or release is seen where it
  //   happened, and a click on a text field lands before what is typed in it).
  // Moves, wheel notches and typed text otherwise join one frame, however
  // many there are.
  FrameInput take_frame();

 private:
  std::deque<InputEvent> events_;
  InputState state_;
};

}  // namespace vt
