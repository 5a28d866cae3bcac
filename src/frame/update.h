#pragma once
// One frame of the interface, and the application's life around it.
#include <memory>

#include "state/repaint.h"

namespace vt {

struct AppState;

// Runs one frame on the GUI thread inside the toolkit's NewFrame/Render pair;
// returns when the next frame is wanted without input.
RepaintPlan update(AppState& app);

// Photos still wait for a thumbnail worker or are being decoded, a model
// downloads or AI jobs are pending: their results keep coming. Once none waits, asking rearms the frame's wake, so
// each of the last results in flight ends a paced wait and the stream's end
// is seen as soon as it comes.
bool results_streaming(AppState& app);

// What the frame's state asks of the repaint rules.
RepaintReasons repaint_reasons(const AppState& app);

}  // namespace vt
