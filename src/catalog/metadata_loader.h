#pragma once
// Reading EXIF summaries off the GUI thread: a folder's EXIF thread, and one
// photo's read on the pool.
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

// The reader is a parameter so that tests can make it throw.
using ExifReader = ExifSummary (*)(const std::string& path);

// Sends the photo's summary; the empty summary when the reader throws, so the
// photo's pending mark always clears.
void exif_job(const Sender<ExifResult>& tx, const std::string& path,
              ExifReader read = read_exif_summary);

}  // namespace vt
