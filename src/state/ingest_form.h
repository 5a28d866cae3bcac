#pragma once
// What the "Ingest" window holds between frames: the source and the photos its
// scan found (state/source_scan_start.h), the destinations and templates the
// start copies into the job, and the folder the job last wrote to.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/templates.h"

namespace vt {

struct IngestForm {
  std::optional<std::string> source;
  std::vector<std::string> files;  // the photos the scan of `source` found
  bool scanning = false;           // the scan of `source` is running
  std::optional<std::string> dest;
  std::string subfolder_template = "{date}";
  std::string name_template{kFilenameTemplate};
  uint32_t seq_start = 1;
  bool backup = false;
  std::optional<std::string> backup_dest;
  bool open_after = true;  // open `last_folder` when the job ends without errors
  // The destination folder of the running ingest's last photo (state/intake.cpp).
  std::optional<std::string> last_folder;
};

}  // namespace vt
