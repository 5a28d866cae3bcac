#pragma once
// Scheduling weight of background threads.
namespace vt {

// Lowers the calling thread's priority by ten nice levels (at most to 19), so
// that work which can wait (thumbnails made in bulk) yields the processor to
// the window and its rendering; a program started under `nice` keeps its
// workers below itself rather than above. Best effort: nothing happens where
// it is refused.
void lower_thread_priority();

}  // namespace vt
