#pragma once
// What the top bar and the status bar say, as plain values.
#include <optional>
#include <string>
#include <vector>

#include "look/long_text.h"

namespace vt {

struct AppState;

// The breadcrumb's parts: the folder's path split at "/" and "\" with empty
// pieces dropped, or the single "Aucun dossier" when no folder is open.
std::vector<std::string> breadcrumb_parts(const std::optional<std::string>& folder);
// The folder the top bar names: the one being read from the click on (no
// folder is open meanwhile), else the open one.
std::optional<std::string> shown_folder(const AppState& app);
// The parts drawn within `max_width`, "›" between two of them and `gap`
// between any two items: all of them when they fit; else the first ones are
// dropped and "…" stands in their place, as few as need be, so that the open
// folder (the last part) is always drawn; when even "…", "›" and that part do
// not fit, the part alone, elided in its middle.
std::vector<std::string> fit_breadcrumb(const std::vector<std::string>& parts, float max_width, float gap,
                                        const TextWidth& text_width);

// A progress pill of the status bar: its text and the length of its bar (the
// plain ratio times the track, not clamped).
struct StatusPill {
  std::string text;
  float track = 0.0f;  // length of the progress track
  float bar = 0.0f;
};

// "{position} / {count}": the 1-based place of the current photo (the one
// every action works on, current_photo.h) in the displayed list, or for a
// burst photo that the grouping hides, the place of its burst's cell; 0 without one.
std::string position_text(const AppState& app);
// The current photo's file name ("" when it is not valid text); absent
// without a current photo.
std::optional<std::string> current_name_text(const AppState& app);
// "Miniatures {ready} / {n}" while displayed photos lack a thumbnail.
std::optional<StatusPill> thumbnail_pill(const AppState& app);
// "{kind} {done} / {total}" while a file job runs and has reported its total.
std::optional<StatusPill> job_pill(const AppState& app);

// A shortcut hint of the status bar: the key, then the action's name.
struct ShortcutHint {
  const char* key;
  const char* name;
};
// In reading order, "R recadrer" to "← → nav".
inline constexpr ShortcutHint SHORTCUT_HINTS[] = {
    {"R", "recadrer"},   {"C", "comparer"}, {"T", "tag"},         {"X", "rejet"},
    {"⇧1-5", "couleur"}, {"1-5", "notes"},  {"Espace", "loupe"}, {"← →", "nav"},
};
// "{key} {name}".
std::string hint_text(const ShortcutHint& hint);

// The last sidecar save failure, until a save succeeds.
std::optional<std::string> sidecar_error_text(const AppState& app);

// The XMP sidecars of the open folder left alone for their size: "Sidecar XMP
// ignoré (trop grand) : « IMG_1.xmp »", with "(et 2 autres fichiers)" after
// the first name when there are more.
std::optional<std::string> oversized_sidecar_text(const AppState& app);
// Those left alone because something that is not a file (a folder) holds
// their name: "Sidecar XMP ignoré (pas un fichier) : « IMG_1.xmp »", alike.
std::optional<std::string> not_a_file_sidecar_text(const AppState& app);
// The photos whose crop or settings ".vantelle.json" keeps for their sidecar.
std::optional<std::string> unwritten_settings_text(const AppState& app);

// The note of a folder whose records its close kept aside: "Décisions de
// « {folder} » gardées à part : elles seront reprises à sa prochaine ouverture".
std::string kept_aside_text(const std::string& folder);
// What the records kept aside have to tell (`AppState.recovery_notes`), " ; "
// between two notes, in this order: the folder left last kept aside, the
// photos the open took in, each recovery file it took nothing of, the photos
// whose decisions gave way to a newer one, those whose records stay aside.
std::optional<std::string> recovery_note_text(const AppState& app);

}  // namespace vt
