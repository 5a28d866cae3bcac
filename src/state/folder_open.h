#pragma once
// The second half of opening a folder: `open_folder` leaves the
// folder it left and starts reading the new one in the background; the frame
// takes the read folder in once it is there.
#include <string>
#include <vector>

#include "state/repaint.h"

namespace vt {

struct AppState;

// Once per frame, before the intake: when the folder being opened has been
// read, makes it the open folder (its records, its displayed list with the
// first photo current) and starts its thumbnail workers and EXIF scan.
void take_folder_load(AppState& app);

// While a folder is being read, a frame soon, so it shows without input.
RepaintPlan folder_load_wake(const AppState& app);

// Photos a file job moved away, as the intake takes them in. While a folder is
// being read its listing may have been made before they left: they are kept
// here and dropped from the folder, with their records, when it is taken in.
void note_moved_away(AppState& app, const std::vector<std::string>& paths);

// Leaves the open folder (saving it) and starts reading `dir` in the background.
void open_folder(AppState& app, const std::string& dir);

}  // namespace vt
