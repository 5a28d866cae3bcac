#pragma once
// What the "Ingest" window decides, apart from its drawing.
#include "state/app_state.h"

namespace vt {

// "Ingérer {} photo(s)" acts when photos were found, no scan runs, a main
// destination is chosen and, with the backup option, a backup destination too.
bool ingest_start_enabled(const IngestForm& form);

// Starts the ingest of the found photos with the form's settings; the form
// itself is left as it is (the job trims its own copies of the templates).
void start_ingest(AppState& app);

// "Ingest": the window body.
void ingest_window(AppState& app);

}  // namespace vt
