#pragma once
// Copy, move and JPEG export of a list of photos into one folder, on a
// background thread, one photo after the other.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "transfer/export_jpeg.h"
#include "transfer/types.h"

namespace vt {

struct TransferJob {
  Sender<JobProgress> progress_tx;
  std::vector<PhotoEntry> items;
  std::string dest_dir;
  std::shared_ptr<std::atomic<bool>> cancel;
  uint32_t max_long_edge = 0;  // export: 0 keeps the decoded size
  uint8_t jpeg_quality = kDefaultJpegQuality;
  bool include_xmp = false;  // copy and move
  TransferMode mode = TransferMode::Copy;
};

// The thread body: one message per item handled, then the final message. A
// copy or move writes each photo's record into the destination's sidecar
// before the photo takes its name there, and its message (which lets the
// window drop a moved photo from the source's records) follows.
void transfer_worker(FileOps& ops, TransferJob job);

namespace transfer {
// Builds the job, starts its thread, returns the handle the GUI keeps.
RunningJob start(TransferMode mode, std::vector<PhotoEntry> items, std::string dest_dir, bool include_xmp,
                 uint32_t max_long_edge, uint8_t jpeg_quality,
                 std::shared_ptr<FileOps> ops = shared_system_file_ops());
}  // namespace transfer

}  // namespace vt
