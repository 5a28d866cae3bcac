#pragma once
// Rows shared by the file-job windows: section titles, folder choice, the
// template variables and a start button that shows greyed while it cannot act.
#include <string>

#include "state/app_state.h"

namespace vt {

// A form section title ("SOURCE", "DESTINATION"): 10.5 pt, muted.
void form_section_title(const char* text);

// A folder's path (outside bytes: shown as display text) in the room left on
// the current row, in secondary text: elided in its middle, keeping the
// folder's own name, with the whole path in a tooltip when shortened.
void path_label(const std::string& path);

// "Dossier cible…" (the folder picker for `use`), then on the same row
// "Aucun dossier choisi" or the chosen folder.
void folder_picker_row(AppState& app, FolderUse use);
// folder_picker_row as one horizontal row.
void destination_row(AppState& app, FolderUse use);

// One template variable in monospace, then its description in muted text.
void variable_row(const char* variable, const char* description);
// The 17 rows of the naming-template variables.
void variables_list();

// A button with `text` (built from fixed texts and numbers) under the fixed
// `id`; greyed and inert unless `enabled`. True when clicked while enabled.
bool start_button(const std::string& text, const char* id, bool enabled);

// "{verb} {n} photo(s)": the text of every start button of the file jobs.
std::string photo_count_text(const char* verb, size_t n);

}  // namespace vt
