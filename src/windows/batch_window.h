#pragma once
// The frame the copy/move and export windows share: their form, greyed while a
// file job runs; while none runs, the start button over the photos of the
// form's scope; then the running job's progress.
#include <cstddef>
#include <vector>

#include "state/app_state.h"
#include "windows/batch_start.h"

namespace vt {

struct BatchWindow {
  const char* body_id;                                            // the form's ID scope ("##…_body")
  const char* start_id;                                           // the start button's fixed id ("###…_start")
  void (*form)(AppState& app, bool enabled);                      // the form's rows, inert unless `enabled`
  StartButton (*button)(const AppState& app, size_t targets);     // the start button for that many photos
  void (*start)(AppState& app, std::vector<PhotoEntry> targets);  // the job it starts on them
};

// One frame of the window `w`; `scope` is the form's scope field, read after
// the form has drawn (and perhaps changed) it.
void batch_window(AppState& app, const BatchScope& scope, const BatchWindow& w);

}  // namespace vt
