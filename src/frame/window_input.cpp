/*
 * Forwards GLFW's window input into one queue and hands each frame's share of it to Dear ImGui.
 * install_window_input records the pointer, hover and focus state first, then puts callbacks in
 * place; each callback calls the one it replaced and then queues its event. drop_waiting_input
 * samples that state, polls so that earlier events reach the queue, then drops what waits.
 * feed_toolkit writes a frame's held state and events into ImGuiIO and must run after the
 * backend's NewFrame. All of it runs on the GUI thread, because GLFW calls back from its polls.
 */
#include "frame/window_input.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cfloat>

#include "frame/input_queue.h"
#include "frame/key_capture.h"

namespace vt {

namespace {

// feed_toolkit indexes io.MouseDown and io.KeysDown up to these counts, so the arrays must be
// exactly that long.
static_assert(sizeof(ImGuiIO::MouseDown) / sizeof(ImGuiIO::MouseDown[0]) == kInputButtons);
static_assert(sizeof(ImGuiIO::KeysDown) / sizeof(ImGuiIO::KeysDown[0]) == kInputKeys);

// Filled by every callback below and returned by window_input().
InputQueue g_queue;
GLFWwindow* g_window = nullptr;
// Callbacks in place before ours, called first so another handler still sees every event.
GLFWcursorposfun g_prev_pointer = nullptr;
GLFWmousebuttonfun g_prev_button = nullptr;
GLFWscrollfun g_prev_wheel = nullptr;
GLFWkeyfun g_prev_key = nullptr;
GLFWcharfun g_prev_char = nullptr;
GLFWcursorenterfun g_prev_enter = nullptr;
GLFWwindowfocusfun g_prev_focus = nullptr;

void on_pointer(GLFWwindow* w, double x, double y) {
  if (g_prev_pointer) g_prev_pointer(w, x, y);
  g_queue.push(InputEvent::pointer(float(x), float(y)));
}

void on_button(GLFWwindow* w, int button, int action, int mods) {
  if (g_prev_button) g_prev_button(w, button, action, mods);
  // Only press and release become events; any other action is not queued.
  if (action == GLFW_PRESS || action == GLFW_RELEASE) g_queue.push(InputEvent::button(button, action == GLFW_PRESS));
}

void on_wheel(GLFWwindow* w, double dx, double dy) {
  if (g_prev_wheel) g_prev_wheel(w, dx, dy);
  g_queue.push(InputEvent::wheel(float(dx), float(dy)));
}

// Repeats are the toolkit's own business: it repeats a key held down.
void on_key(GLFWwindow* w, int key, int scancode, int action, int mods) {
  if (g_prev_key) g_prev_key(w, key, scancode, action, mods);
  if (action == GLFW_PRESS || action == GLFW_RELEASE) g_queue.push(InputEvent::key(key, action == GLFW_PRESS));
}

void on_char(GLFWwindow* w, unsigned c) {
  if (g_prev_char) g_prev_char(w, c);
  g_queue.push(InputEvent::text(c));
}

// A pointer that enters without moving brings no position of its own.
void on_enter(GLFWwindow* w, int entered) {
  if (g_prev_enter) g_prev_enter(w, entered);
  // Entry is queued before the position it brings, so a reader sees the pointer enter and then
  // move.
  g_queue.push(InputEvent::enter(entered != 0));
  if (!entered) return;
  double x = 0, y = 0;
  glfwGetCursorPos(w, &x, &y);
  g_queue.push(InputEvent::pointer(float(x), float(y)));
}

void on_focus(GLFWwindow* w, int focused) {
  if (g_prev_focus) g_prev_focus(w, focused);
  g_queue.push(InputEvent::focus(focused != 0));
}

// The pointer, hover and focus as the display server has them now: each is
// asked of it, a round trip, so every event it sent before is in GLFW's hands.
InputState window_state(GLFWwindow* window) {
  InputState s;
  s.focused = glfwGetWindowAttrib(window, GLFW_FOCUSED) != 0;
  s.inside = glfwGetWindowAttrib(window, GLFW_HOVERED) != 0;
  double x = 0, y = 0;
  glfwGetCursorPos(window, &x, &y);
  // A cursor position can always be read, so the pointer counts as known even when outside the
  // window.
  s.has_pointer = true;
  s.x = float(x);
  s.y = float(y);
  return s;
}

}  // namespace

void install_window_input(GLFWwindow* window) {
  g_window = window;
  g_queue.seed(window_state(window));
  g_prev_pointer = glfwSetCursorPosCallback(window, on_pointer);
  g_prev_button = glfwSetMouseButtonCallback(window, on_button);
  g_prev_wheel = glfwSetScrollCallback(window, on_wheel);
  g_prev_key = glfwSetKeyCallback(window, on_key);
  g_prev_char = glfwSetCharCallback(window, on_char);
  g_prev_enter = glfwSetCursorEnterCallback(window, on_enter);
  g_prev_focus = glfwSetWindowFocusCallback(window, on_focus);
}

InputQueue& window_input() { return g_queue; }

void drop_waiting_input() {
  // With no window installed, the queue is reset to a default state.
  InputState now;
  if (g_window) {
    now = window_state(g_window);
    glfwPollEvents();  // what came before the state was asked, into the queues dropped below
  }
  // The queue is cleared only after the poll, because the poll's callbacks push into g_queue;
  // clearing first would leave those events to be handled.
  g_queue.drop_waiting(now);
  waiting_key_presses().clear();
}

void feed_toolkit(ImGuiIO& io, const FrameInput& frame) {
  const InputState& s = frame.state;
  // Focus changes go in the order they came, not just the last one.
  for (bool focused : frame.focus_changes) io.AddFocusEvent(focused);
  // -FLT_MAX on both axes is Dear ImGui's mark for no pointer position.
  io.MousePos = s.pointer_known() ? ImVec2(s.x, s.y) : ImVec2(-FLT_MAX, -FLT_MAX);
  for (int b = 0; b < kInputButtons; ++b) io.MouseDown[b] = s.buttons[size_t(b)];
  // Added to rather than set, so wheel motion already in io this frame is kept.
  io.MouseWheel += frame.wheel_y;
  io.MouseWheelH += frame.wheel_x;
  for (int k = 0; k < kInputKeys; ++k) io.KeysDown[k] = s.keys.test(size_t(k));
  auto held = [&](int a, int b) { return s.keys.test(size_t(a)) || s.keys.test(size_t(b)); };
  // Modifiers come from held keys: either side counts, so holding only right Shift sets KeyShift.
  io.KeyCtrl = held(GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL);
  io.KeyShift = held(GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT);
  io.KeyAlt = held(GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT);
  io.KeySuper = held(GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER);
  for (unsigned c : frame.chars) io.AddInputCharacter(c);
}

}  // namespace vt
