#pragma once
// For the code that needs the sidecars on disk before it goes on: closing the
// window, opening another folder, a copy or move, a rename, an answer applied
// to another folder. Saves themselves (`save_sidecars`) hand their file work
// to one writer thread and return at once.
#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sidecars/sidecar_writer.h"
#include "state/sidecar_recovery.h"
#include "state/repaint.h"

namespace vt {

struct AppState;

// The GUI's end of the writer, kept in `AppState.sidecar_saver`.
struct SidecarSaver {
  SidecarRecords shadow;  // what the writer has been given so far
  bool threaded = false;  // false: no writer thread, saves are written on the spot
  Sender<SidecarChanges> tx;
  Receiver<SidecarOutcome> rx;
  uint64_t sent = 0, done = 0;
  // Recovery files whose records the open folder took in: once a save sent
  // after message `recovery_after` has written everything, they are removed,
  // and `recovery_rest` (records of photos the open could not place) is kept
  // aside again.
  std::vector<std::string> recovery_files;
  std::optional<KeptRecords> recovery_rest;
  uint64_t recovery_after = 0;
  // The open folder, its canonical path and its photos' identities as its
  // open found them: a folder gone by the close no longer resolves.
  std::string opened_folder, opened_canonical;
  std::unordered_map<std::string, PhotoIdentity> opened_identities;
};

// The GUI's end of the writer, made (its thread started) by the first call;
// without a thread (none could be made), saves are written on the spot.
SidecarSaver& sidecar_saver_of(AppState& app);

// After a folder is opened: its records and identity go to the writer as they
// were read, so later saves send only what changed; sidecars that a save cut
// short left stale are written again at once. `records` holds them as the
// state does; `writer_copy` is a second copy, for the writer thread. The caller
// makes both where copying costs the GUI nothing.
void sidecar_folder_opened(AppState& app, SidecarRecords records, SidecarRecords writer_copy);

// Records changed in quick succession are saved at most this often.
inline constexpr std::chrono::milliseconds kSaveThrottle{500};
// After a save that could not write everything, the next try comes by itself,
// but no sooner than this after it: a full disk is not asked twice a second.
inline constexpr std::chrono::seconds kSaveRetryPace{3};

// A save that is wanted is due once strictly more than `pace` has passed since
// the last save (a negative difference counts as 0).
bool save_due(bool wanted, SteadyTime last_save, SteadyTime now, SteadyTime::duration pace = kSaveThrottle);
// While a save waits for its pace, the loop wakes itself once it is over, so
// the edit is saved without further input.
RepaintPlan save_wake(bool wanted, SteadyTime last_save, SteadyTime now, SteadyTime::duration pace = kSaveThrottle);

// Saves now when either dirty flag is set, then waits until every save handed
// to the writer so far is on disk. A failure is left in `AppState.sidecar_error`,
// with the dirty flags set again: what failed is still to be written.
void flush_sidecars(AppState& app);

// Photos a move took out of a folder the window has left (or not yet taken
// in): no save of the window writes that folder again, so the writer removes
// their entries from its JSON sidecar, after every save handed to it so far.
void forget_moved_elsewhere(AppState& app, std::vector<std::string> photos);

// A rename gave sidecars of the open folder new names: what the saves know of
// them follows them (carry_knowledge), before the next save writes the
// folder's records.
void sidecars_renamed(AppState& app, std::vector<SidecarRenamed> renamed);

// Once per frame: takes the writer's finished saves into the state (the save
// error for the status bar); while a save is being written, asks for a frame
// soon, and once the error it shows changed, for one at once, so its outcome
// shows without input.
RepaintPlan sidecar_step(AppState& app);

// Hands the dirty records to the writer thread and returns at once.
void save_sidecars(AppState& app);

// The frame's throttled save: records changed (or develop settings, once the
// slider that changes them is let go: `slider_held` is whether one was held in
// the last frame) and more than `kSaveThrottle` since the last save; after a
// failed save, more than `kSaveRetryPace`.
bool sidecar_save_due(const AppState& app, bool slider_held, std::chrono::steady_clock::time_point now);
// The frame that such a save waits for, without input.
RepaintPlan sidecar_save_wake(const AppState& app, bool slider_held, std::chrono::steady_clock::time_point now);

}  // namespace vt
