#pragma once
// The window layer's input: GLFW's callbacks queue every event in order, and
// each frame the toolkit is given its share of them (input_queue.h).
struct GLFWwindow;
struct ImGuiIO;

namespace vt {

struct FrameInput;
class InputQueue;

// Installs the pointer, button, wheel, key, text, enter and focus callbacks,
// once the toolkit's backend is set up without its own; each first calls the
// callback it replaces. The queue starts from the pointer where it is.
void install_window_input(GLFWwindow* window);

// The queue the callbacks fill (GUI thread: GLFW calls back from its polls).
InputQueue& window_input();

// Drops the input that came while a blocking dialog (the folder picker) had
// it, keys and clicks alike: what the display server had sent until now,
// what waits in the queue and the key presses not applied yet. Nothing is
// left held, for the toolkit either (it is given the whole held state each
// frame); what comes next is handled as usual.
void drop_waiting_input();

// Hands one frame's input to the toolkit: after the backend's NewFrame, which
// reads the pointer and buttons as they are now, and before the toolkit's.
void feed_toolkit(ImGuiIO& io, const FrameInput& frame);

}  // namespace vt
