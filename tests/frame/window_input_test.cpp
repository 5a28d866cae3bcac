// The input that came while a blocking dialog had it is dropped from both
// queues the window's callbacks fill: the toolkit's events and the shortcut
// keys' presses.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include "frame/input_queue.h"
#include "frame/key_capture.h"
#include "frame/window_input.h"

namespace vt {
namespace {

using E = InputEvent;

TEST(WindowInput, DroppingEmptiesBothQueuesAndWhatComesNextIsKept) {
  InputQueue& q = window_input();
  q.push(E::key(GLFW_KEY_LEFT_SHIFT, true));
  q.take_frame();
  // "5 Right 4" and a click while the dialog was open.
  for (int key : {GLFW_KEY_5, GLFW_KEY_RIGHT, GLFW_KEY_4}) {
    q.push(E::key(key, true));
    q.push(E::key(key, false));
    record_key_event(waiting_key_presses(), key, GLFW_PRESS, 0);
    record_key_event(waiting_key_presses(), key, GLFW_RELEASE, 0);
  }
  q.push(E::button(0, true));
  q.push(E::button(0, false));
  ASSERT_TRUE(key_presses_waiting());

  drop_waiting_input();
  EXPECT_TRUE(q.empty());
  EXPECT_FALSE(key_presses_waiting());
  const FrameInput f = q.take_frame();
  EXPECT_FALSE(f.took_any);
  EXPECT_TRUE(f.state.keys.none());

  record_key_event(waiting_key_presses(), GLFW_KEY_3, GLFW_PRESS, 0);
  q.push(E::key(GLFW_KEY_3, true));
  EXPECT_EQ(waiting_key_presses(), (KeyPresses{{GLFW_KEY_3, false}}));
  EXPECT_TRUE(q.take_frame().state.keys.test(GLFW_KEY_3));
  waiting_key_presses().clear();
  q.drop_waiting({});
}

}  // namespace
}  // namespace vt
