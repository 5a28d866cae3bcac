#pragma once
// Steps of one frame that live outside the frame loop itself.
struct GLFWwindow;

namespace vt {

struct AppState;

void install_key_capture(GLFWwindow* window);  // before the toolkit's own callbacks
void take_in_results(AppState& app);           // worker result intake
void handle_keys(AppState& app);               // keyboard shortcuts (no text field focused)
void end_key_frame();                          // forget this frame's key events
void loupe_prefetch(AppState& app);            // loupe: current photo and its neighbours
void poll_ai(AppState& app);                   // the AI step

}  // namespace vt
