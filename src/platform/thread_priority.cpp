#include "platform/thread_priority.h"

#include <sched.h>

namespace vt {

void run_as_batch_work() {
  // On Linux the policy belongs to the calling thread alone.
  sched_param param{};
  param.sched_priority = 0;
  (void)::sched_setscheduler(0, SCHED_BATCH, &param);
}

}  // namespace vt
