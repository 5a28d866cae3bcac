#pragma once
// Steps of one frame that live outside the frame loop itself.
struct GLFWwindow;

namespace vt {

struct AppState;

void install_key_capture(GLFWwindow* window);  // before the toolkit's own callbacks
void take_in_results(AppState& app);           // worker result intake
void handle_keys(AppState& app);               // keyboard shortcuts (no text field focused)
bool key_presses_waiting();                    // key presses left for the next frame
void loupe_prefetch(AppState& app);            // loupe: current photo and its neighbours
void poll_ai(AppState& app);                   // the AI step

}  // namespace vt
