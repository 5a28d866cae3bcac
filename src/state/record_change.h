#pragma once
// The one rule for a changed record: culling, descriptive, crop and AI changes
// reach both ".vantelle.json" and the XMP sidecars. (Develop settings, which
// live in the XMP sidecars alone, change through store_develop_change.)
namespace vt {

struct AppState;

void mark_record_changed(AppState& app);

}  // namespace vt
