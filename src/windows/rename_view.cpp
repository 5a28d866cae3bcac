/*
 * Builds the plain data the rename window draws from a rename plan, fits each preview line to a
 * width, and picks the newest errors to show. rename_view takes at most kRenamePreviewLines
 * entries and counts the rest. It also counts targets that have no entry in app.exif and allows
 * the button only when there are entries, no conflicts and no running job. fit_rename_line
 * shortens names with elided_middle, measured by the given TextWidth, and rename_error_lines walks
 * the errors from the back. None of these draw anything, so they can be computed without ImGui.
 */
#include "windows/rename_view.h"

#include <algorithm>

#include "state/app_state.h"
#include "util/photo_paths.h"
#include "util/unicode.h"

namespace vt {

RenameView rename_view(const AppState& app, const std::vector<PhotoEntry>& targets, const RenamePlan& plan) {
  RenameView v;
  for (size_t i = 0; i < plan.entries.size() && i < kRenamePreviewLines; ++i) {
    const RenamePlanEntry& e = plan.entries[i];
    const std::string_view old_name = file_name_of(e.source);
    // A source file name that is not valid UTF-8 becomes an empty old name instead of being passed
    // on as text.
    RenamePreviewLine line{is_valid_utf8(old_name) ? std::string(old_name) : std::string(), e.new_name,
                           e.new_name.empty()};
    if (line.empty) line.new_name = "(nom vide)";
    v.preview.push_back(std::move(line));
  }
  // For example, 10 entries with 6 preview lines give "… et 4 autres".
  if (plan.entries.size() > kRenamePreviewLines)
    v.more = "… et " + std::to_string(plan.entries.size() - kRenamePreviewLines) + " autres";
  size_t missing = 0;
  // The comparison adds 0 or 1, so each target with no key in app.exif counts once.
  for (const PhotoEntry& t : targets) missing += app.exif.count(t.path) == 0;
  if (missing > 0)
    v.exif_warning = "EXIF en cours de lecture pour " + std::to_string(missing) +
                     " photo(s) — les variables de date peuvent être vides.";
  if (plan.conflicts > 0)
    v.conflicts = std::to_string(plan.conflicts) + " conflit(s) de nom — ajoute {seq} ou change le motif.";
  v.count = plan.entries.size();
  v.enabled = !plan.entries.empty() && plan.conflicts == 0 && !app.job;
  return v;
}

RenameLineFit fit_rename_line(const RenamePreviewLine& line, float width, float gap, const TextWidth& text_width) {
  // The room left for the two names is the width minus the two gaps and the arrow's width.
  const float room = width - 2.0f * gap - text_width("→");
  const float old_w = text_width(line.old_name), new_w = text_width(line.new_name);
  if (old_w + new_w <= room) return {line.old_name, line.new_name, false};
  const float old_floor = std::min(old_w, room * 0.25f);
  RenameLineFit fit{{}, line.new_name, true};
  // For example, room 400 with old 300 and new 250 gives old_floor 100. Since 250 <= 300, the old
  // name is cut to 150 and the new one stays whole. With new at 350, the old name is cut to 100
  // and the new one to the room left.
  if (new_w <= room - old_floor) {
    fit.old_name = elided_middle(line.old_name, room - new_w, text_width);
  } else {
    fit.old_name = elided_middle(line.old_name, old_floor, text_width);
    // This uses the measured width of the shortened old name, which may fall below old_floor.
    fit.new_name = elided_middle(line.new_name, room - text_width(fit.old_name), text_width);
  }
  return fit;
}

std::optional<RenameErrorLines> rename_error_lines(const std::vector<std::string>& errors) {
  if (errors.empty()) return std::nullopt;
  RenameErrorLines out{std::to_string(errors.size()) + " erreur(s)", {}};
  // Reverse walk: the last errors pushed come first, capped at kRenameErrorLines, while count
  // still reports them all.
  for (auto it = errors.rbegin(); it != errors.rend() && out.lines.size() < kRenameErrorLines; ++it)
    out.lines.push_back(*it);
  return out;
}

}  // namespace vt
