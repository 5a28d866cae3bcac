#pragma once
// A clock for `AppState.clock` and `AppState.work_clock` that moves only when
// the test moves it, so the frame's time budgets and throttles give the same
// answer on a busy machine.
#include <memory>

#include "state/app_state.h"

namespace vt::test {

struct TestClock {
  std::shared_ptr<Instant> now = std::make_shared<Instant>(Clock::now());

  void advance(Clock::duration d) const { *now += d; }
  // Sets it as the state's clocks; until advanced, no budget runs out.
  void drive(AppState& app) const {
    app.clock = [now = now] { return *now; };
    app.work_clock = [now = now] { return std::chrono::nanoseconds(now->time_since_epoch()); };
  }
};

}  // namespace vt::test
