#pragma once
// The records a copy or move carries into its destination folder's
// ".vantelle.json". Each is written there before its photo takes its name, so
// that a kill at any moment leaves every photo that arrived with its record
// beside it, while the source folder still holds the record of every photo
// not yet gone. Names written ahead for photos that then went elsewhere, or
// not at all, get their former entries back.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/meta.h"
#include "platform/atomic_file.h"
#include "transfer/types.h"

namespace vt {

struct CarriedRecords {
  std::string folder;
  struct Name {
    std::optional<ImageMeta> before;  // the entry before this job wrote it
    std::optional<ImageMeta> now;     // the entry as written
    bool taken = false;               // a photo of the job stands under it
  };
  std::unordered_map<std::string, Name> names;  // by destination path
};

// Writes the pairs (destination path, record) into the folder's sidecar in one
// read-modify-write under the process-wide sidecar lock.
FileError announce_records(CarriedRecords& carried, const std::vector<PhotoEntry>& records);
// Before a photo takes `dest`: the entry there becomes `meta`, or, for a photo
// without a record to carry, what it was before this job wrote it.
FileError prepare_record(CarriedRecords& carried, const std::string& dest, const std::optional<ImageMeta>& meta);
// The photo now stands under `dest`: its entry stays.
void record_taken(CarriedRecords& carried, const std::string& dest);
// Names written ahead that no photo took get their former entries back; the
// names are forgotten.
FileError settle_records(CarriedRecords& carried);

}  // namespace vt
