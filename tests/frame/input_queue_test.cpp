// The window's input reaches the toolkit a frame's share at a time: a press
// and its release in two frames, each where it happened, however slow the
// frame that saw them all.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cfloat>
#include <string>
#include <vector>

#include "frame/input_queue.h"
#include "frame/window_input.h"
#include "support/headless_ui.h"

namespace vt {
namespace {

using E = InputEvent;

// What one frame gives the toolkit, in a form a table can spell.
struct Seen {
  float x, y;
  bool down;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> frames_of(InputQueue& q) {
  std::vector<Seen> out;
  for (int guard = 0; guard < 50 && !q.empty(); ++guard) {
    const FrameInput f = q.take_frame();
    EXPECT_TRUE(f.took_any);
    out.push_back({f.state.x, f.state.y, f.state.buttons[0]});
  }
  EXPECT_TRUE(q.empty());
  return out;
}

InputQueue inside_queue() {
  InputQueue q;
  InputState s;
  s.inside = s.focused = s.has_pointer = true;
  q.seed(s);
  return q;
}

TEST(InputQueue, PressesAndReleasesReachTheToolkitInFramesOfTheirOwnWhereTheyHappened) {
  struct Case {
    const char* what;
    std::vector<InputEvent> events;  // all within one frame of the window
    std::vector<Seen> frames;
  };
  const Case cases[] = {
      {"a click with the pointer moving away after it",
       {E::pointer(10, 10), E::button(0, true), E::button(0, false), E::pointer(300, 200)},
       {{10, 10, true}, {10, 10, false}, {300, 200, false}}},
      {"moves alone join one frame at the last position",
       {E::pointer(1, 1), E::pointer(2, 2), E::pointer(3, 3)},
       {{3, 3, false}}},
      {"a press after moves is seen at the last of them",
       {E::pointer(1, 1), E::pointer(5, 6), E::button(0, true)},
       {{5, 6, true}}},
      {"a drag: press, moves, release",
       {E::pointer(10, 10), E::button(0, true), E::pointer(20, 10), E::pointer(40, 10), E::button(0, false)},
       {{10, 10, true}, {40, 10, false}}},
      {"a double click",
       {E::pointer(7, 7), E::button(0, true), E::button(0, false), E::button(0, true), E::button(0, false)},
       {{7, 7, true}, {7, 7, false}, {7, 7, true}, {7, 7, false}}},
      {"a press of a button already held changes nothing and splits nothing",
       {E::pointer(4, 4), E::button(0, true), E::button(0, true), E::pointer(9, 9)},
       {{4, 4, true}, {9, 9, true}}},
  };
  for (const Case& c : cases) {
    InputQueue q = inside_queue();
    for (const InputEvent& e : c.events) q.push(e);
    EXPECT_EQ(frames_of(q), c.frames) << c.what;
  }
}

TEST(InputQueue, KeysTextAndWheelWaitBehindAClickAndOtherwiseJoinAFrame) {
  InputQueue q = inside_queue();
  // Ctrl held, then a click on a text field, then typing in it.
  for (const InputEvent& e : {E::key(GLFW_KEY_LEFT_CONTROL, true), E::pointer(50, 60), E::button(0, true),
                              E::button(0, false), E::text('a'), E::text('b'), E::key(GLFW_KEY_BACKSPACE, true),
                              E::key(GLFW_KEY_BACKSPACE, false), E::wheel(0, 1), E::wheel(0.5f, 2)})
    q.push(e);
  FrameInput f = q.take_frame();  // the press, with Ctrl held
  EXPECT_TRUE(f.state.keys.test(GLFW_KEY_LEFT_CONTROL));
  EXPECT_TRUE(f.state.buttons[0]);
  EXPECT_TRUE(f.chars.empty());
  f = q.take_frame();  // the release; what is typed comes after it
  EXPECT_FALSE(f.state.buttons[0]);
  EXPECT_TRUE(f.chars.empty());
  f = q.take_frame();  // the text and Backspace down; its release needs a frame of its own
  EXPECT_EQ(f.chars, (std::vector<unsigned>{'a', 'b'}));
  EXPECT_TRUE(f.state.keys.test(GLFW_KEY_BACKSPACE));
  f = q.take_frame();  // Backspace up, and the wheel's notches together
  EXPECT_FALSE(f.state.keys.test(GLFW_KEY_BACKSPACE));
  EXPECT_FLOAT_EQ(f.wheel_y, 3.0f);
  EXPECT_FLOAT_EQ(f.wheel_x, 0.5f);
  EXPECT_TRUE(f.state.keys.test(GLFW_KEY_LEFT_CONTROL));  // still held
  EXPECT_TRUE(q.empty());
  f = q.take_frame();  // nothing new: what is held stays held
  EXPECT_FALSE(f.took_any);
  EXPECT_TRUE(f.state.keys.test(GLFW_KEY_LEFT_CONTROL));
  EXPECT_FLOAT_EQ(f.wheel_y, 0.0f);
}

TEST(InputQueue, ThePointerIsKnownOverTheWindowOrWhileItHasTheKeyboard) {
  InputQueue q;  // before any event: nowhere
  EXPECT_FALSE(q.take_frame().state.pointer_known());
  q.push(E::enter(true));
  q.push(E::pointer(3, 4));
  EXPECT_TRUE(q.take_frame().state.pointer_known());
  q.push(E::focus(true));
  q.push(E::enter(false));  // a drag leaving the focused window goes on
  FrameInput f = q.take_frame();
  EXPECT_TRUE(f.state.pointer_known());
  EXPECT_EQ(f.focus_changes, (std::vector<bool>{true}));
  q.push(E::focus(false));
  f = q.take_frame();
  EXPECT_FALSE(f.state.pointer_known());
  EXPECT_EQ(f.focus_changes, (std::vector<bool>{false}));
}

TEST(InputQueue, WhatCameWhileADialogHadTheInputIsDroppedWithWhatItLeftHeld) {
  struct Case {
    const char* what;
    std::vector<InputEvent> taken;   // before the dialog opened
    std::vector<InputEvent> queued;  // while it was open
  };
  const Case cases[] = {
      {"digits and an arrow typed, the last key still down",
       {},
       {E::key(GLFW_KEY_5, true), E::text('5'), E::key(GLFW_KEY_5, false), E::key(GLFW_KEY_RIGHT, true),
        E::key(GLFW_KEY_RIGHT, false), E::key(GLFW_KEY_4, true), E::text('4')}},
      {"a click on a photo", {}, {E::pointer(300, 200), E::button(0, true), E::button(0, false)}},
      {"a key held before, released meanwhile", {E::key(GLFW_KEY_LEFT_CONTROL, true)},
       {E::key(GLFW_KEY_LEFT_CONTROL, false)}},
      {"a key held before and not released yet", {E::key(GLFW_KEY_LEFT_SHIFT, true)}, {}},
      {"a button held before, released elsewhere", {E::button(0, true)},
       {E::pointer(300, 200), E::button(0, false)}},
      {"the wheel turned, the focus lost and back", {}, {E::focus(false), E::wheel(0, 3), E::focus(true)}},
  };
  InputState now;  // as the window is when the dialog closes
  now.has_pointer = now.inside = now.focused = true;
  now.x = 70;
  now.y = 80;
  for (const Case& c : cases) {
    InputQueue q = inside_queue();
    for (const InputEvent& e : c.taken) q.push(e);
    while (!q.empty()) q.take_frame();
    for (const InputEvent& e : c.queued) q.push(e);
    q.drop_waiting(now);
    EXPECT_TRUE(q.empty()) << c.what;
    const FrameInput f = q.take_frame();
    EXPECT_FALSE(f.took_any) << c.what;
    EXPECT_TRUE(f.state.keys.none()) << c.what;
    EXPECT_FALSE(f.state.buttons[0]) << c.what;
    EXPECT_EQ(f.state.x, 70.0f) << c.what;
    EXPECT_EQ(f.state.y, 80.0f) << c.what;
    EXPECT_TRUE(f.state.pointer_known()) << c.what;
    EXPECT_TRUE(f.chars.empty()) << c.what;
    EXPECT_EQ(f.wheel_y, 0.0f) << c.what;
    EXPECT_TRUE(f.focus_changes.empty()) << c.what;
    // What comes once it closed is taken as usual.
    q.push(E::key(GLFW_KEY_3, true));
    q.push(E::text('3'));
    const FrameInput after = q.take_frame();
    EXPECT_TRUE(after.state.keys.test(GLFW_KEY_3)) << c.what;
    EXPECT_EQ(after.chars, (std::vector<unsigned>{'3'})) << c.what;
  }
}

// The toolkit's own button, fed from the queue as the program feeds it.
struct ToolkitClick : ::testing::Test {
  ToolkitClick() { test::make_headless_context(ImVec2(800, 600)); }
  ~ToolkitClick() override { ImGui::DestroyContext(); }

  // One frame: a window at the origin with one button at (20, 20)-(140, 44);
  // returns whether the button was clicked.
  bool frame(const FrameInput& input) {
    feed_toolkit(ImGui::GetIO(), input);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(800, 600));
    ImGui::Begin("##click", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::SetCursorScreenPos(ImVec2(20, 20));
    const bool clicked = ImGui::Button("Copier##test", ImVec2(120, 24));
    ImGui::End();
    ImGui::Render();
    return clicked;
  }

  // Frames until the queue is empty, and one more; how many clicks they saw.
  int run(InputQueue& q) {
    int clicks = 0;
    while (!q.empty()) clicks += frame(q.take_frame());
    clicks += frame(q.take_frame());
    return clicks;
  }
};

TEST_F(ToolkitClick, APressAndReleaseWithinOneSlowFrameAct) {
  InputQueue q = inside_queue();
  q.push(E::pointer(500, 400));
  EXPECT_EQ(run(q), 0);
  // All of it while one frame was being drawn: onto the button, click, away.
  for (const InputEvent& e : {E::pointer(60, 30), E::button(0, true), E::button(0, false), E::pointer(500, 400)})
    q.push(e);
  EXPECT_EQ(run(q), 1);
}

TEST_F(ToolkitClick, APressDraggedOffTheButtonBeforeItsReleaseStillDoesNot) {
  InputQueue q = inside_queue();
  q.push(E::pointer(500, 400));
  EXPECT_EQ(run(q), 0);
  for (const InputEvent& e : {E::pointer(60, 30), E::button(0, true), E::pointer(500, 400), E::button(0, false)})
    q.push(e);
  EXPECT_EQ(run(q), 0);
}

TEST_F(ToolkitClick, NothingTheDialogTookIsSeenClickedOrHeld) {
  InputQueue q = inside_queue();
  q.push(E::pointer(60, 30));
  EXPECT_EQ(run(q), 0);
  InputState over_button = q.take_frame().state;
  // A click on the button while the dialog was open.
  q.push(E::button(0, true));
  q.push(E::button(0, false));
  q.drop_waiting(over_button);
  EXPECT_EQ(run(q), 0);
  // Ctrl and the button held when it opened, released in it.
  q.push(E::key(GLFW_KEY_LEFT_CONTROL, true));
  q.push(E::pointer(500, 400));
  q.push(E::button(0, true));
  run(q);
  ASSERT_TRUE(ImGui::GetIO().KeyCtrl);
  ASSERT_TRUE(ImGui::GetIO().MouseDown[0]);
  q.drop_waiting(over_button);
  EXPECT_EQ(run(q), 0);
  EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
  EXPECT_FALSE(ImGui::GetIO().KeysDown[GLFW_KEY_LEFT_CONTROL]);
  EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);
}

TEST_F(ToolkitClick, TheToolkitIsToldNoPositionWhenThePointerIsNowhere) {
  InputQueue q;
  frame(q.take_frame());
  EXPECT_EQ(ImGui::GetIO().MousePos.x, -FLT_MAX);
  q.push(E::enter(true));
  q.push(E::pointer(12, 34));
  frame(q.take_frame());
  EXPECT_EQ(ImGui::GetIO().MousePos.x, 12.0f);
  EXPECT_EQ(ImGui::GetIO().MousePos.y, 34.0f);
}

}  // namespace
}  // namespace vt
