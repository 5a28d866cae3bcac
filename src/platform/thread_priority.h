#pragma once
// Scheduling of background threads.
namespace vt {

// Makes the calling thread batch work (thumbnails made in bulk): it never
// preempts another thread when it wakes, the window's threads preempt it when
// they wake, and it keeps the program's nice level and its share of the
// processor. A lower nice level would make every software-GL frame displace
// all eight decoders at once, costing the thumbnails more than the frames
// gain. Best effort: nothing happens where it is refused.
void run_as_batch_work();

}  // namespace vt
