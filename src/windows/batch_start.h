#pragma once
// The start of the copy/move and export jobs: what their button shows, when it
// acts, and the job it starts from the window's settings.
#include <string>
#include <vector>

#include "state/app_state.h"

namespace vt {

struct StartButton {
  std::string text;
  bool enabled = false;
};

// "Copier {} photo(s)" or "Déplacer {} photo(s)"; acts with a destination and a target.
StartButton transfer_start_button(const TransferForm& form, size_t targets);
// "Exporter {} photo(s)"; acts with a destination and a target.
StartButton export_start_button(const ExportForm& form, size_t targets);

// The copy or move of `targets` into the transfer form's destination, the sidecars saved first.
void start_transfer(AppState& app, std::vector<PhotoEntry> targets);
// The JPEG export of `targets` into the export form's destination at its size and quality.
void start_export(AppState& app, std::vector<PhotoEntry> targets);

}  // namespace vt
