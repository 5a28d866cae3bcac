#pragma once
// What the rename window shows for a plan: the first new names, the lines
// about missing EXIF data and conflicts, the button, and the last errors.
#include <optional>
#include <string>
#include <vector>

#include "transfer/rename_plan.h"
#include "transfer/types.h"
#include "look/long_text.h"

namespace vt {

struct AppState;

inline constexpr size_t kRenamePreviewLines = 6;
inline constexpr size_t kRenameErrorLines = 3;

struct RenamePreviewLine {
  std::string old_name;  // empty when the current name is not text
  std::string new_name;  // "(nom vide)" when the template gave nothing
  bool empty = false;
};

// A preview line as drawn across `width` points: the old name, "→" and the
// new name, `gap` apart. The new name is what the user checks, so the old one
// gives way first (elided in its middle); the new name is elided in its middle
// only when it cannot fit beside the arrow and a quarter of the line left to
// the old name.
struct RenameLineFit {
  std::string old_name, new_name;
  bool shortened = false;
};
RenameLineFit fit_rename_line(const RenamePreviewLine& line, float width, float gap, const TextWidth& text_width);

struct RenameView {
  std::vector<RenamePreviewLine> preview;  // the first entries of the plan
  std::optional<std::string> more;         // "… et {} autres"
  std::optional<std::string> exif_warning;
  std::optional<std::string> conflicts;
  size_t count = 0;  // the button's number: every entry, unchanged names included
  bool enabled = false;
};

// Entries, no conflict and no file job: the button acts.
RenameView rename_view(const AppState& app, const std::vector<PhotoEntry>& targets, const RenamePlan& plan);

struct RenameErrorLines {
  std::string count;               // "{} erreur(s)"
  std::vector<std::string> lines;  // the newest first
};
std::optional<RenameErrorLines> rename_error_lines(const std::vector<std::string>& errors);

}  // namespace vt
