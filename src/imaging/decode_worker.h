#pragma once
// The eight grid-thumbnail threads of an opened folder.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "imaging/color_image.h"
#include "imaging/decode_result.h"
#include "imaging/work_queue.h"
#include "util/channel.h"

namespace vt {

inline constexpr size_t kDecodeWorkers = 8;

using ThumbnailLoader = std::function<OrError<ColorImage>(const std::string& path)>;

// Body of one worker: takes photos from the queue until it stops or the
// receiving end is gone; a failure is sent as its text, an exception as
// "panic during decode". `load` defaults to load_thumbnail.
void decode_worker(std::shared_ptr<WorkQueue> queue, Sender<DecodeResult> tx, ThumbnailLoader load = {});

// Starts `count` detached workers on the queue; returns how many started.
size_t start_decode_workers(const std::shared_ptr<WorkQueue>& queue, const Sender<DecodeResult>& tx,
                            size_t count = kDecodeWorkers, ThumbnailLoader load = {});

}  // namespace vt
