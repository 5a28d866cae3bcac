/*
 * Builds the texts and progress values that the top bar and status bar draw, reading AppState
 * through const references only. breadcrumb_parts splits the shown folder, and fit_breadcrumb
 * trims those parts to a width measured by a caller-supplied function. The pills turn done/total
 * counts into a text and a bar length over a fixed track. The sidecar and recovery notes are
 * French sentences assembled by small helpers that name the first file and count the others.
 */
#include "frame/bar_texts.h"

#include "state/app_state.h"
#include "state/current_photo.h"
#include "util/path_order.h"
#include "util/photo_paths.h"
#include "util/unicode.h"
#include "views/path_position.h"

namespace vt {

namespace {
constexpr float kThumbTrack = 80.0f;
constexpr float kJobTrack = 60.0f;

const char* job_label(TransferMode kind) {
  switch (kind) {
    case TransferMode::Copy: return "Copie";
    case TransferMode::Move: return "Déplacement";
    case TransferMode::Export: return "Export";
    case TransferMode::Ingest: return "Ingest";
  }
  // Reached only for a value outside the four enumerators.
  return "";
}

// Works in double and needs total above zero; both callers return earlier when it is 0. Example:
// track 80 with 3 of 4 ready gives 60.
float bar_length(float track, size_t done, size_t total) {
  return static_cast<float>(static_cast<double>(track) * static_cast<double>(done) / static_cast<double>(total));
}
}  // namespace

std::vector<std::string> breadcrumb_parts(const std::optional<std::string>& folder) {
  if (!folder) return {"Aucun dossier"};
  const std::string shown = utf8_lossy(*folder);
  std::vector<std::string> parts;
  size_t start = 0;
  // The `<=` lets the text after the last separator be taken. Runs of separators, and separators
  // at either end, produce empty pieces, which are skipped. Example: "/home/me/" gives "home" and
  // "me".
  while (start <= shown.size()) {
    size_t end = shown.find_first_of("/\\", start);
    if (end == std::string::npos) end = shown.size();
    if (end > start) parts.push_back(shown.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::optional<std::string> shown_folder(const AppState& app) {
  if (app.folder_load) return app.folder_load->folder;
  return app.folder;
}

std::string position_text(const AppState& app) {
  size_t position = 0;
  if (const std::optional<std::string> photo = current_photo(app)) {
    // Mostly the current index already names it; else look it up.
    if (app.current && *app.current < app.visible.size() && path_equal(app.visible[*app.current], *photo))
      position = *app.current + 1;
    else if (const auto at = position_of(app.visible, *photo))
      position = *at + 1;
    else if (app.strip_burst && app.current && *app.current < app.visible.size())
      // A burst photo that the grouping hides: the place of the cell showing its burst.
      position = *app.current + 1;
  }
  return std::to_string(position) + " / " + std::to_string(app.visible.size());
}

std::optional<std::string> current_name_text(const AppState& app) {
  const std::optional<std::string> photo = current_photo(app);
  if (!photo) return std::nullopt;
  const std::string_view name = file_name_of(*photo);
  // Text that is not valid UTF-8 gives an empty name, not an absent one.
  return std::string(is_valid_utf8(name) ? name : std::string_view());
}

std::vector<std::string> fit_breadcrumb(const std::vector<std::string>& parts, float max_width, float gap,
                                        const TextWidth& text_width) {
  // The cost of one separator: the "›" plus a gap on each side. It is added only between items,
  // never before the first.
  const float between = text_width("›") + 2.0f * gap;
  auto width_of = [&](auto first, auto last) {
    float w = 0.0f;
    for (auto it = first; it != last; ++it) w += (it == first ? 0.0f : between) + text_width(*it);
    return w;
  };
  if (parts.empty() || width_of(parts.begin(), parts.end()) <= max_width) return parts;
  const float ellipsis = text_width("…") + between;
  // Starting at begin()+1, at least the first part is dropped once "…" is used. Example: with
  // {"home","me","Photos"}, it tries "… › me › Photos", then "… › Photos".
  for (auto first = parts.begin() + 1; first != parts.end(); ++first)
    if (ellipsis + width_of(first, parts.end()) <= max_width) {
      std::vector<std::string> shown{"…"};
      shown.insert(shown.end(), first, parts.end());
      return shown;
    }
  // Even "…" and the last part alone were too wide.
  return {elided_middle(parts.back(), max_width, text_width)};
}

std::optional<StatusPill> thumbnail_pill(const AppState& app) {
  const size_t n = app.visible.size();
  if (app.thumbs_missing == 0 || n == 0) return std::nullopt;
  // The min keeps ready from wrapping below zero when more thumbnails are counted missing than
  // photos are shown. Example: n 10 with 12 missing gives 0 / 10.
  const size_t ready = n - std::min(app.thumbs_missing, n);
  return StatusPill{"Miniatures " + std::to_string(ready) + " / " + std::to_string(n),
                    kThumbTrack, bar_length(kThumbTrack, ready, n)};
}

std::optional<StatusPill> job_pill(const AppState& app) {
  if (!app.job || app.job_total == 0) return std::nullopt;
  return StatusPill{std::string(job_label(app.job->kind)) + " " + std::to_string(app.job_done) + " / " +
                        std::to_string(app.job_total),
                    kJobTrack, bar_length(kJobTrack, app.job_done, app.job_total)};
}

std::string hint_text(const ShortcutHint& hint) { return std::string(hint.key) + " " + hint.name; }

std::optional<std::string> sidecar_error_text(const AppState& app) {
  if (!app.sidecar_error) return std::nullopt;
  return "Échec de l'enregistrement des sidecars : " + *app.sidecar_error;
}

namespace {

// `lead`, the first of `names` and how many others.
std::optional<std::string> naming_text(std::string lead, const std::vector<std::string>& names) {
  if (names.empty()) return std::nullopt;
  std::string text = std::move(lead) + " : « " + std::string(file_name_of(names.front())) + " »";
  // Two names give "et 1 autre fichier" in the singular; three or more give "et N autres fichiers"
  // with N = size − 1. Example: 4 names give "et 3 autres fichiers".
  if (names.size() == 2) text += " (et 1 autre fichier)";
  if (names.size() > 2) text += " (et " + std::to_string(names.size() - 1) + " autres fichiers)";
  return text;
}

std::optional<std::string> left_alone_text(std::string_view why, const std::vector<std::string>& names) {
  return naming_text("Sidecar XMP ignoré (" + std::string(why) + ")", names);
}

}  // namespace

std::optional<std::string> oversized_sidecar_text(const AppState& app) {
  return left_alone_text("trop grand", app.oversized_sidecars);
}

std::optional<std::string> not_a_file_sidecar_text(const AppState& app) {
  return left_alone_text("pas un fichier", app.not_a_file_sidecars);
}

std::optional<std::string> unwritten_settings_text(const AppState& app) {
  return naming_text("Recadrage et réglages gardés dans .vantelle.json, le sidecar XMP ne peut pas les recevoir",
                     app.unwritten_photos);
}

namespace {

// Singular only for exactly 1; the callers pass only nonzero counts.
std::string photos_text(size_t n) { return std::to_string(n) + (n == 1 ? " photo" : " photos"); }

std::string file_left_text(const RecoveryFileLeft& left) {
  // Two cases: a folder that can no longer be found, or one that no longer matches the place where
  // the decisions were taken.
  if (left.folder_gone)
    return "Décisions de « " + left.folder + " » gardées à part, dossier introuvable : elles restent dans " +
           left.file;
  return "Décisions non reprises : le dossier « " + left.folder +
         " » n'est plus celui où elles ont été prises (gardées dans " + left.file + ")";
}

}  // namespace

std::string kept_aside_text(const std::string& folder) {
  return "Décisions de « " + folder + " » gardées à part : elles seront reprises à sa prochaine ouverture";
}

std::optional<std::string> recovery_note_text(const AppState& app) {
  const RecoveryNotes& r = app.recovery_notes;
  std::vector<std::string> notes;
  if (r.kept_aside) notes.push_back(kept_aside_text(*r.kept_aside));
  if (r.taken)
    notes.push_back("Décisions de " + photos_text(r.taken) + " reprises : elles n'avaient pas pu être enregistrées");
  for (const RecoveryFileLeft& left : r.files_left) notes.push_back(file_left_text(left));
  if (r.gave_way)
    notes.push_back("Décisions de " + photos_text(r.gave_way) +
                    " non reprises : une décision plus récente a été enregistrée depuis dans le dossier");
  if (r.stay_aside)
    notes.push_back("Décisions de " + photos_text(r.stay_aside) +
                    " gardées à part : ces photos ne sont plus dans le dossier ou ont changé (" + r.stay_aside_file +
                    ")");
  // The notes are joined with " ; " in the order they were pushed, which is the order the header
  // documents.
  if (notes.empty()) return std::nullopt;
  std::string text = notes.front();
  for (size_t i = 1; i < notes.size(); ++i) text += " ; " + notes[i];
  return text;
}

}  // namespace vt
