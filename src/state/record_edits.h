#pragma once
// Every change of a photo's record: culling (stars, label, tag, reject, the
// strip's keep), the crop, the IPTC batch form and the AI's answers. Each one
// marks the record changed, so that it reaches both ".vantelle.json" and the
// XMP sidecars. (Develop settings, which live in the XMP sidecars alone, change
// through store_develop_change.) Views, panels and keys call these and write
// no record themselves.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/meta.h"
#include "platform/atomic_file.h"
#include "state/iptc_form.h"

namespace vt {

struct AppState;
struct AiResult;

// The stamp of an edit being made now, later than every earlier one: each
// field it changes keeps it in `AppState.decided`, so that of two decisions
// the later stands, whichever save carries them.
uint64_t next_decision(AppState& app);

// The records of `photos` as they stand before an edit (absent: none).
using RecordsBefore = std::vector<std::pair<std::string, std::optional<ImageMeta>>>;
RecordsBefore records_before(const AppState& app, const std::vector<std::string>& photos);

// The one rule for changed records, called once the edit is made: the fields
// it changed take the next decision stamp, and both sidecars
// are due at the next save.
void mark_record_changed(AppState& app, const RecordsBefore& before);

// Runs `change` on the current photo's record (created when absent), marks the
// record changed and refreshes the displayed list. No current photo: nothing.
void edit_current(AppState& app, const std::function<void(ImageMeta&)>& change);

// Stores `stars` as passed (no toggle, no range check) in the current photo's
// record, sets both dirty flags and refreshes the displayed list. No current photo: nothing.
void set_stars(AppState& app, uint8_t stars);

// Same, but a label equal to the present one is removed; any value (0 included) is a label.
void set_color_label(AppState& app, uint8_t color);

// Flip the tag or reject flag of the current photo (a record is created when
// absent), mark both sidecars dirty and rebuild the displayed list. Nothing
// happens without a current photo.
void toggle_tagged(AppState& app);
void toggle_reject(AppState& app);

// The stored crop of a photo, or the full frame. Never inserts.
CropRect crop_rect_of(const AppState& app, const std::string& path);

// Stores `crop` as the photo's crop, or removes the stored one when `crop` is
// the full frame, and marks the record changed.
void store_crop(AppState& app, const std::string& path, const CropRect& crop);

// "✓ Garder cette photo": rejects the photos of the burst open in the strip
// that photos_to_reject (catalog/bursts.h) gives for the one kept (the current
// photo when it is in the burst, else the strip's selected photo). Nothing
// without an open burst or a current photo.
void keep_strip_photo(AppState& app);

// The seven form texts trimmed; keywords split at commas, blank pieces dropped.
IptcData iptc_from_form(const IptcForm& form);

// Merges the form into a photo's fields: each non-empty text overwrites, an
// empty one leaves the photo's; a non-empty keyword list replaces the photo's.
void merge_iptc(IptcData& photo, const IptcData& form);

// Whether "Appliquer à {} photo(s)" acts: targets and a non-empty form.
bool iptc_apply_enabled(const IptcData& form, size_t targets);

// Writes the form into every target of AppState.iptc_form.scope (creating records
// as needed), marks both sidecars for the next save and refreshes the
// displayed list. Returns the number of photos written (0 with an empty form).
size_t apply_iptc_form(AppState& app);

// Whether `path` is a photo directly in the open folder, whose record is in memory.
bool in_open_folder(const AppState& app, const std::string& path);

// The record part of an AI answer about a photo of the open folder: the
// description (also patched into an existing XMP sidecar), the scores (stars
// only for an unrated photo), the burst pick (the others considered
// rejected). The photo's record is created for every kind, errors included;
// develop corrections are not a record's and are left to the caller.
void apply_ai_answer(AppState& app, const AiResult& result);

// The same for a photo outside the open folder: straight into its own
// folder's ".vantelle.json", after every earlier save of the open folder.
// Returns the save's failure; a develop answer or an error writes nothing.
FileError apply_ai_answer_to_folder_sidecar(AppState& app, const AiResult& result);

}  // namespace vt
