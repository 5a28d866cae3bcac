#pragma once
// The develop jobs. Each call queues its job on the shared pool and returns at
// once; the job owns only what is passed in and sends at most one message.
#include <string>

#include "develop/adjust.h"
#include "imaging/color_image.h"
#include "develop/develop_result.h"
#include "util/channel.h"

namespace vt {

// Derives automatic settings from the cached preview (or, when `cached` is
// null, from the photo loaded anew), develops the image with them and sends
// {path, settings, image} on the automatic channel. Sends nothing when the
// photo cannot be loaded (the photo then stays pending, so it is not retried).
void auto_develop_job(Sender<DevelopResult> tx, std::string path, SharedImage cached);

// Develops the cached preview with `params` and sends the result on the
// full-size channel.
void develop_cached_job(Sender<DevelopResult> tx, std::string path, SharedImage image,
                        AdjustParams params);

// Loads the photo, develops it with `params` and sends the result on the
// full-size channel.
//
// Both full-size jobs always send exactly one result: when the image cannot be
// loaded or developed the result has no image (DevelopResult::image null), so
// the starter learns that the job has ended all the same.
void develop_file_job(Sender<DevelopResult> tx, std::string path, AdjustParams params);

}  // namespace vt
