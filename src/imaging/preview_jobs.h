#pragma once
// Bodies of the preview and EXIF pool jobs: each owns its path and a sending
// end, sends exactly one message and never touches the application state.
#include <string>

#include "catalog/exif_summary.h"
#include "imaging/color_image.h"
#include "imaging/decode_result.h"
#include "util/channel.h"

namespace vt {

// The photo decoded in full mode and fitted into 2400 x 2400, converted to a
// (premultiplied) colour image: what the preview and develop jobs work on.
OrError<ColorImage> load_loupe_colour(const std::string& path);

// The loaders are parameters so that tests can make them fail.
using ColourLoader = OrError<ColorImage> (*)(const std::string& path);
using ExifReader = ExifSummary (*)(const std::string& path);

// Sends the decoded preview with its analysis, or the error text ("panic
// during decode" when the decode threw).
void preview_job(const Sender<DecodeResult>& tx, const std::string& path,
                 ColourLoader load = load_loupe_colour);

// Sends the photo's summary; the empty summary when the reader throws, so the
// photo's pending mark always clears.
void exif_job(const Sender<ExifResult>& tx, const std::string& path,
              ExifReader read = read_exif_summary);

}  // namespace vt
