#pragma once
// Records kept aside as the close keeps them, for tests that set a recovery
// file up without a failed save.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sidecars/sidecar_names.h"
#include "state/sidecar_recovery.h"

namespace vt::test {

inline FileError keep_records_aside(const std::string& folder, const std::optional<FolderId>& id,
                                    const std::vector<std::string>& files,
                                    const std::unordered_map<std::string, ImageMeta>& metas,
                                    const std::unordered_map<std::string, AdjustParams>& develop,
                                    const std::unordered_map<std::string, CropRect>& crops) {
  KeptRecords kept = records_to_keep(folder, id, folder, files, metas, develop, crops,
                                     sidecar_names_in(system_file_ops(), folder), {});
  return write_kept_records(kept);
}

}  // namespace vt::test
