#pragma once
// The IPTC (LOT) section of the right panel: seven descriptive fields written
// into a batch of photos at once, by apply_iptc_form (state/record_edits.h).
namespace vt {

struct AppState;

// The section body, drawn below its header.
void iptc_section_body(AppState& app);

}  // namespace vt
