/*
 * Holds the window's events in arrival order. Each frame takes the longest prefix that rewrites no
 * change the frame has already made. Pointer position, buttons, keys, inside and focus update
 * state_, which carries over to the next frame. Wheel notches, typed characters and focus changes
 * accumulate in the FrameInput. drop_waiting restarts from a given state with nothing held.
 */
#include "frame/input_queue.h"

namespace vt {

namespace {

bool button_index(int code) { return code >= 0 && code < kInputButtons; }
bool key_index(int code) { return code >= 0 && code < kInputKeys; }

}  // namespace

void InputQueue::drop_waiting(const InputState& now) {
  events_.clear();
  state_ = now;
  state_.buttons = {};
  state_.keys.reset();
}

FrameInput InputQueue::take_frame() {
  FrameInput f;
  std::array<bool, kInputButtons> button_changed{};
  std::bitset<kInputKeys> key_changed;
  bool any_button_changed = false;
  // Whether the event may join this frame; one that changes nothing always may.
  auto joins = [&](const InputEvent& e) {
    switch (e.kind) {
      case InputEvent::Kind::Pointer:
      case InputEvent::Kind::Wheel:
      case InputEvent::Kind::Char:
        return !any_button_changed;
      case InputEvent::Kind::Button:
        // An invalid code, or a repeat of the held value, changes nothing and always joins.
        // Otherwise a button joins unless that same button already changed, so two different
        // buttons can change in one frame.
        return !button_index(e.code) || state_.buttons[size_t(e.code)] == e.on ||
               !button_changed[size_t(e.code)];
      case InputEvent::Kind::Key:
        // Example: a press of A joins and marks A; the release of A then differs from the held
        // value while A is marked, so the frame stops and the release waits for the next frame. A
        // key change also stops after any button change.
        return !key_index(e.code) || state_.keys.test(size_t(e.code)) == e.on ||
               (!any_button_changed && !key_changed.test(size_t(e.code)));
      case InputEvent::Kind::Enter:
      case InputEvent::Kind::Focus:
        return true;
    }
    return true;
  };
  while (!events_.empty() && joins(events_.front())) {
    const InputEvent e = events_.front();
    events_.pop_front();
    f.took_any = true;
    switch (e.kind) {
      case InputEvent::Kind::Pointer:
        state_.has_pointer = true;
        state_.x = e.x;
        state_.y = e.y;
        break;
      case InputEvent::Kind::Button:
        // This is the same test as in joins: an out-of-range code or an unchanged value is
        // consumed without altering anything.
        if (!button_index(e.code) || state_.buttons[size_t(e.code)] == e.on) break;
        state_.buttons[size_t(e.code)] = e.on;
        button_changed[size_t(e.code)] = true;
        any_button_changed = true;
        break;
      case InputEvent::Kind::Wheel:
        f.wheel_x += e.x;
        f.wheel_y += e.y;
        break;
      case InputEvent::Kind::Key:
        if (!key_index(e.code) || state_.keys.test(size_t(e.code)) == e.on) break;
        state_.keys.set(size_t(e.code), e.on);
        key_changed.set(size_t(e.code));
        break;
      case InputEvent::Kind::Char:
        f.chars.push_back(unsigned(e.code));
        break;
      case InputEvent::Kind::Enter:
        state_.inside = e.on;
        break;
      case InputEvent::Kind::Focus:
        state_.focused = e.on;
        f.focus_changes.push_back(e.on);
        break;
    }
  }
  f.state = state_;
  return f;
}

}  // namespace vt
