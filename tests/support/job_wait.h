#pragma once
// File jobs report through their channel; tests wait for the end as the frame
// takes it in.
#include "state/app_state.h"
#include "state/intake.h"
#include "support/wait_until.h"

namespace vt::test {

// Takes the workers' results in until no file job runs; false when it never ends.
inline bool wait_job_ended(AppState& app) {
  return wait_until([&] {
    take_in_results(app);
    return !app.job;
  });
}

}  // namespace vt::test
