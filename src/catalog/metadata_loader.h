#pragma once
// The body of a folder's EXIF thread: reads the summary of every photo in turn.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "catalog/exif_summary.h"
#include "util/channel.h"

namespace vt {

// Stops before the next file once `cancel` is set, or when the receiving end is gone;
// the file being read when the flag is set is still read and sent.
void metadata_loader(Sender<ExifResult> tx, std::vector<std::string> paths,
                     std::shared_ptr<std::atomic<bool>> cancel);

}  // namespace vt
