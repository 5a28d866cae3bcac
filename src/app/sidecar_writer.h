#pragma once
// For the code that needs the sidecars on disk before it goes on: closing the
// window, opening another folder, a copy or move, a rename, an answer applied
// to another folder. Saves themselves (`save_sidecars`) hand their file work
// to one writer thread and return at once.
#include <string>
#include <vector>

#include "app/repaint.h"

namespace vt {

struct AppState;

// Saves now when either dirty flag is set, then waits until every save handed
// to the writer so far is on disk. A failure is left in `AppState.sidecar_error`.
void flush_sidecars(AppState& app);

// Photos a move took out of a folder the window has left (or not yet taken
// in): no save of the window writes that folder again, so the writer removes
// their entries from its JSON sidecar, after every save handed to it so far.
void forget_moved_elsewhere(AppState& app, std::vector<std::string> photos);

// Once per frame: takes the writer's finished saves into the state (the save
// error for the status bar); while a save is being written, asks for a frame
// soon so its outcome shows without input.
RepaintPlan sidecar_step(AppState& app);

}  // namespace vt
