#pragma once
// The "Console IA" window.
namespace vt {

struct AppState;

// "Console IA": the journal of the AI exchanges.
void ai_console_window(AppState& app);

}  // namespace vt
