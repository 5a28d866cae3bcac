#pragma once
// SIGTERM, SIGINT and SIGHUP close the window the normal way, so the exit
// step still saves. They are blocked in every thread and taken by one thread.
#include <functional>

namespace vt {

// Blocks the three signals in the calling thread; call in main before any
// thread exists so every later thread inherits the mask.
void block_exit_signals();

// Starts the detached thread that waits for one of them and then calls
// `on_signal` (once per signal received).
bool start_exit_signal_thread(std::function<void()> on_signal);

}  // namespace vt
