#pragma once
// Records that the last save before a close or a folder change could not write
// into their folder (a full or read-only disk, a folder gone) wait in the
// app-data folder, "vantelle/recovery", one file per folder, until that folder
// is opened again: its open takes them in and saves them there.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/meta.h"
#include "develop/adjust.h"
#include "platform/atomic_file.h"
#include "platform/folder_id.h"

namespace vt {

// The recovery file of `folder`; absent without an app-data folder.
std::optional<std::string> recovery_file_path(const std::string& folder);

// Writes the records of every photo of `files` (the default record, no develop
// and no crop included, so that a record cleared in memory clears on disk too)
// to the folder's recovery file, replacing an older one. Returns the failure.
FileError keep_records_aside(const std::string& folder, const std::optional<FolderId>& id,
                             const std::vector<std::string>& files,
                             const std::unordered_map<std::string, ImageMeta>& metas,
                             const std::unordered_map<std::string, AdjustParams>& develop,
                             const std::unordered_map<std::string, CropRect>& crops);

// One photo's data as the recovery file keeps it.
struct KeptPhoto {
  ImageMeta meta;
  std::optional<AdjustParams> develop;
  std::optional<CropRect> crop;
};

struct KeptRecords {
  std::string file;
  int64_t written_ns = 0;  // the file's modification time
  std::unordered_map<std::string, KeptPhoto> photos;  // by photo path
};

// The recovery file of `folder`, when there is one written for this folder
// (same path and, when both are known, same identity) and it can be read.
std::optional<KeptRecords> read_kept_records(const std::string& folder, const std::optional<FolderId>& id);

}  // namespace vt
