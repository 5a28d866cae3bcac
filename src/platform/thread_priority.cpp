#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vt {

void lower_thread_priority() {
  // On Linux a nice value belongs to the thread whose id is given.
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int own = ::getpriority(PRIO_PROCESS, tid);
  if (errno != 0) return;
  (void)::setpriority(PRIO_PROCESS, tid, std::min(own + 10, 19));
}

}  // namespace vt
