#pragma once
// Starting helper programs: posix_spawnp with an argv (never a shell), stdin
// and stderr on /dev/null, and the default signal mask and dispositions (the
// program blocks its exit signals in every thread; children must not inherit that).
#include <sys/types.h>

#include <string>
#include <vector>

namespace vt {

// Returns the child's pid, or -1 when it cannot be started. `stdout_fd` < 0
// sends the child's standard output to /dev/null.
pid_t spawn_program(const std::vector<std::string>& argv, int stdout_fd = -1);

}  // namespace vt
