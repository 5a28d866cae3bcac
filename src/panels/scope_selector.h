#pragma once
// The scope choice of the batch operations (copy/move, export, rename, IPTC):
// three radio buttons over a BatchScope.
#include <cstddef>

#include "transfer/types.h"

namespace vt {

struct AppState;

// "Photo courante", "Photos affichées ({})", "Photos taguées ({})", one per
// line. Clicking an unselected button stores its value; returns true in the
// frame the scope changed.
bool scope_selector(BatchScope& scope, size_t displayed_count, size_t tagged_count);

// The photos of the whole folder whose record is tagged, whatever the filters.
size_t tagged_count(const AppState& app);

// scope_selector with the counts every caller shows: the displayed list's
// length and tagged_count.
bool scope_selector(const AppState& app, BatchScope& scope);

}  // namespace vt
