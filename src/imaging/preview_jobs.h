#pragma once
// The body of the preview pool job: each owns its path and a sending
// end, sends exactly one message and never touches the application state.
#include <memory>
#include <string>

#include "imaging/color_image.h"
#include "imaging/decode_result.h"
#include "imaging/thumb_cache.h"
#include "imaging/work_queue.h"
#include "util/channel.h"

namespace vt {

// The photo decoded in full mode and fitted into 2400 x 2400, converted to a
// (premultiplied) colour image: what the preview and develop jobs work on.
// With `thumbnail`, a JPEG file's grid thumbnail from the same decode.
OrError<ColorImage> load_loupe_colour(const std::string& path, PixelImage* thumbnail = nullptr);

// The loaders are parameters so that tests can make them fail.
using ColourLoader = OrError<ColorImage> (*)(const std::string& path, PixelImage* thumbnail);

// Sends the decoded preview with its analysis, or the error text ("panic
// during decode" when the decode threw). A photo still pending in the
// folder's `queue` whose cached thumbnail is missing or stale waits aside
// there while its preview is decoded: that decode writes its thumbnail to the
// cache, where the worker that takes the photo then finds it. It is given
// back whatever happens.
void preview_job(const Sender<DecodeResult>& tx, const std::string& path, ColourLoader load = load_loupe_colour,
                 const std::shared_ptr<WorkQueue>& queue = nullptr);
// The photo's stamp when its preview's decode would give a thumbnail that the
// cache lacks (see thumbnail_wanted); none otherwise.
std::optional<PhotoStamp> thumbnail_from_preview_wanted(const std::string& path);
// `preview_job` on the pool, with the folder's queue (none outside a folder).
void start_preview_job(Sender<DecodeResult> tx, std::string path, std::shared_ptr<WorkQueue> queue);

}  // namespace vt
