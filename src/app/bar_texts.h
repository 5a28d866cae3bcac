#pragma once
// What the top bar and the status bar say, as plain values.
#include <optional>
#include <string>
#include <vector>

namespace vt {

struct AppState;

// The breadcrumb's parts: the folder's path split at "/" and "\" with empty
// pieces dropped, or the single "Aucun dossier" when no folder is open.
std::vector<std::string> breadcrumb_parts(const std::optional<std::string>& folder);

// A progress pill of the status bar: its text and the length of its bar (the
// plain ratio times the track, not clamped).
struct StatusPill {
  std::string text;
  float track = 0.0f;  // length of the progress track
  float bar = 0.0f;
};

// "{position} / {count}" of the current photo (0 without one).
std::string position_text(const AppState& app);
// "Miniatures {ready} / {n}" while displayed photos lack a thumbnail.
std::optional<StatusPill> thumbnail_pill(const AppState& app);
// "{kind} {done} / {total}" while a file job runs and has reported its total.
std::optional<StatusPill> job_pill(const AppState& app);
// The last sidecar save failure, until a save succeeds.
std::optional<std::string> sidecar_error_text(const AppState& app);

}  // namespace vt
