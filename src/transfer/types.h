#pragma once
// Message and record types of the file workflows that the application state holds.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/meta.h"
#include "util/channel.h"

namespace vt {

enum class TransferMode : uint8_t { Copy = 0, Move = 1, Export = 2, Ingest = 3 };
enum class BatchScope : uint8_t { Current = 0, Displayed = 1, Tagged = 2 };

// One target photo of a batch operation, with a copy of its record taken when
// the list was built (the default record when it had none).
struct PhotoEntry {
  std::string path;
  ImageMeta meta;
};

struct JobProgress {
  std::string name;
  std::optional<std::string> error;
  std::optional<std::string> path;
  size_t index = 0;
  size_t total = 0;
  bool done = false;
  // A photo copied or moved: its record (destination path, record), already
  // in the destination folder's sidecar, so that the GUI can keep it when that
  // folder is the open one.
  std::vector<PhotoEntry> carried;
};

struct RunningJob {
  Receiver<JobProgress> progress_rx;
  std::shared_ptr<std::atomic<bool>> cancel;
  TransferMode kind = TransferMode::Copy;
};

struct CardInfo {
  std::string dcim;
  std::string label;
  bool operator==(const CardInfo&) const = default;
};
using CardList = std::vector<CardInfo>;

struct SourceScanResult {
  std::vector<std::string> paths;
};

}  // namespace vt
