#pragma once
// The batch rename carried out on the application state.
#include "platform/file_ops.h"

namespace vt {

struct AppState;

// Renames the photos of AppState.rename_form.scope as plan_rename names them, and
// only when the plan has entries and no conflict. Every per-photo entry of a
// renamed photo moves to its new path; its decoded images and pending work are
// dropped; the strip, the loupe and the displayed list start afresh; the
// folder's records are saved under the new names at once. Failed moves become
// the lines of AppState.rename_form.errors. Blocks until done.
void execute_rename(AppState& app, FileOps& ops);
void execute_rename(AppState& app);  // with the system's file operations

}  // namespace vt
