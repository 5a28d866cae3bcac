#pragma once
// What the records kept aside at a close (state/sidecar_recovery.h) have to
// tell, as plain values; the status bar words them (frame/bar_texts.h).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// A recovery file an open took nothing of: kept for the open folder's path,
// where another folder stands now (`folder`: the open folder's name), or for
// a folder that cannot be found (`folder`: its path as kept).
struct RecoveryFileLeft {
  bool folder_gone = false;
  std::string folder;
  std::string file;
  bool operator==(const RecoveryFileLeft&) const = default;
};

struct RecoveryNotes {
  // The name of the folder left last, whose records its close kept aside for
  // its next open.
  std::optional<std::string> kept_aside;
  // What the open of the folder took in: photos whose kept decisions it took,
  // the files it took nothing of (as read, oldest first), photos whose kept
  // decisions gave way to a newer one written since, and photos whose records
  // stay aside (no longer in the folder, or changed), with the file that
  // holds them ("" without an app-data folder).
  size_t taken = 0;
  std::vector<RecoveryFileLeft> files_left;
  size_t gave_way = 0;
  size_t stay_aside = 0;
  std::string stay_aside_file;
  bool operator==(const RecoveryNotes&) const = default;
};

}  // namespace vt
