#pragma once
// Scheduling weight of background threads.
namespace vt {

// Lowers the calling thread's priority (a nice value of 10), so that work
// which can wait (thumbnails made in bulk) yields the processor to the window
// and its rendering. Best effort: nothing happens where it is refused.
void lower_thread_priority();

}  // namespace vt
