#pragma once
// The XMP sidecar of a photo: packet text, writing, and the AI description patch.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/meta.h"
#include "imaging/adjust.h"
#include "platform/atomic_file.h"

namespace vt {

// Whether any of the thirteen develop values is not 0 (NaN counts as not 0).
bool has_develop_values(const AdjustParams& develop);

// Whether a photo's data need a packet: the record has content, a develop value
// is not 0 (NaN counts as not 0), or it has a crop (a rectangle that is not the full frame).
bool needs_packet(const ImageMeta& meta, const AdjustParams& develop, const std::optional<CropRect>& crop);

// The 45-line packet of one photo (`crop` absent or full frame: no crop lines).
std::string xmp_packet_text(std::string_view photo_path, const ImageMeta& meta, const AdjustParams& develop,
                            const std::optional<CropRect>& crop);

// Appends one list property ("Seq", "Alt" or "Bag"); items are written as they are, empty ones included.
void write_rdf_list(std::string& out, std::string_view property, std::string_view kind,
                    const std::vector<std::string>& items, bool language);

// Brings one sidecar file to `packet`, or removes it when `packet` is absent.
// Unchanged bytes are not rewritten; the old file is replaced atomically; a
// version another program wrote is first kept as a backup (sidecar_backup.h).
// A file larger than any sidecar (xmp_size.h) is left as it is, with no
// error, and sets `left_alone` (when given).
FileError put_xmp_sidecar(const std::string& sidecar, const std::optional<std::string>& packet,
                          bool* left_alone = nullptr);

// One photo's step of a save: writes, replaces or deletes its sidecar.
FileError write_xmp_packet(const std::string& photo_path, const ImageMeta& meta, const AdjustParams& develop,
                           const std::optional<CropRect>& crop);

// Puts an AI description as the French dc:description of the photo's existing
// sidecar. A photo without sidecar, or one without the anchors, or one whose
// file is larger than any sidecar, is left alone (success). Only the final
// write can fail.
FileError write_ai_description(const std::string& photo_path, std::string_view description);

// Whether a sidecar text was written by this program.
bool is_own_packet(std::string_view text);

}  // namespace vt
