#pragma once
// Burst grouping of the open folder.
namespace vt {

struct AppState;

// Groups capture times into bursts when due (at most every kRegroupInterval).
void regroup_bursts(AppState& app);

}  // namespace vt
