/*
 * Hands SIGTERM, SIGINT and SIGHUP to a callback on a dedicated thread that waits for them with
 * sigwait. block_exit_signals should run before other threads start, since new threads inherit the
 * mask; a thread without it could take the signal itself.
 */
#include "platform/exit_signals.h"

#include <signal.h>

#include "util/threads.h"

namespace vt {

namespace {
sigset_t exit_set() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTERM);
  sigaddset(&s, SIGINT);
  sigaddset(&s, SIGHUP);
  return s;
}
}  // namespace

void block_exit_signals() {
  const sigset_t s = exit_set();
  pthread_sigmask(SIG_BLOCK, &s, nullptr);
}

bool start_exit_signal_thread(std::function<void()> on_signal) {
  return spawn_detached(
      [on_signal = std::move(on_signal)] {
        const sigset_t s = exit_set();
        for (;;) {
          int sig = 0;
          // The loop never ends, so on_signal may run once per signal received.
          if (sigwait(&s, &sig) == 0) on_signal();
        }
      },
      "exit signal thread");
}

}  // namespace vt
