#pragma once
// Processor time of the calling thread: what a frame's work costs the GUI
// thread, leaving out the time it waits (for a lock another thread holds).
#include <chrono>

namespace vt {

std::chrono::nanoseconds thread_cpu_time();

}  // namespace vt
