#pragma once
// The IPTC (LOT) section of the right panel: seven descriptive fields written
// into a batch of photos at once.
#include "state/app_state.h"
#include "catalog/meta.h"

namespace vt {

// Merges the form into a photo's fields: each non-empty text overwrites, an
// empty one leaves the photo's; a non-empty keyword list replaces the photo's.
void merge_iptc(IptcData& photo, const IptcData& form);

// Whether "Appliquer à {} photo(s)" acts: targets and a non-empty form.
bool iptc_apply_enabled(const IptcData& form, size_t targets);

// Writes the form into every target of AppState.iptc_scope (creating records
// as needed), marks both sidecars for the next save and refreshes the
// displayed list. Returns the number of photos written (0 with an empty form).
size_t apply_iptc_form(AppState& app);

// The section body, drawn below its header.
void iptc_section_body(AppState& app);

}  // namespace vt
