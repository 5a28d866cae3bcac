#pragma once
// One photo's step of a save with nothing known of its sidecar (at its
// `xmp_sidecar_path`): writes, replaces or deletes it as `plan_xmp_sidecar`
// says. The saves plan every photo of a folder at once (sidecar_writer.h);
// this is the same step for one photo on its own.
#include <optional>
#include <string>

#include "catalog/meta.h"
#include "develop/adjust.h"
#include "platform/atomic_file.h"

namespace vt {

FileError write_xmp_packet(const std::string& photo_path, const ImageMeta& meta, const AdjustParams& develop,
                           const std::optional<CropRect>& crop);

}  // namespace vt
