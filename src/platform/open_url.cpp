#include "platform/open_url.h"

#include <sys/wait.h>

#include "platform/spawn.h"
#include "util/threads.h"

namespace vt {

void open_url(const std::string& url) {
  const pid_t pid = spawn_program({"xdg-open", url});
  if (pid <= 0) return;
  // Reap the child without blocking the GUI.
  spawn_detached([pid] { ::waitpid(pid, nullptr, 0); }, "xdg-open reaper");
}

}  // namespace vt
