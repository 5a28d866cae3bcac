#pragma once
// The AI step of a frame: server probe, model list, journal and results.
namespace vt {

struct AppState;

void poll_ai(AppState& app);

}  // namespace vt
