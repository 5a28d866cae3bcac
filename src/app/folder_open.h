#pragma once
// The second half of opening a folder: `open_folder` (catalog_ops.h) leaves the
// folder it left and starts reading the new one in the background; the frame
// takes the read folder in once it is there.
#include "app/repaint.h"

namespace vt {

struct AppState;

// Once per frame, before the intake: when the folder being opened has been
// read, makes it the open folder (its records, its displayed list with the
// first photo current) and starts its thumbnail workers and EXIF scan.
void take_folder_load(AppState& app);

// While a folder is being read, a frame soon, so it shows without input.
RepaintPlan folder_load_wake(const AppState& app);

}  // namespace vt
