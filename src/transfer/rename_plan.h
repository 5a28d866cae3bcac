#pragma once
// New names of a batch rename and the names that cannot be used.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/exif_summary.h"
#include "platform/file_ops.h"
#include "transfer/types.h"

namespace vt {

struct RenamePlanEntry {
  std::string source;
  std::string new_name;  // empty when the template produced nothing usable
};

struct RenamePlan {
  std::vector<RenamePlanEntry> entries;  // target order, conflicting ones included
  size_t conflicts = 0;
};

struct RenameInputs {
  std::string_view rename_template;
  uint32_t seq_start = 1;
  const std::unordered_map<std::string, ExifSummary>& exif;
};

// The files of one shot among the targets (shot_numbers) take one counter
// value, the next one after the previous shot's, and one stem, expanded for
// the shot: its first file's name, the first EXIF summary known among its
// files, the highest rating among them.
// Conflicts, in this order: an empty stem; a stem another shot already took
// (ASCII letters folded); a new path that exists and is not one of the
// targets' paths. Existence is asked through `ops`.
RenamePlan plan_rename(const FileOps& ops, const RenameInputs& in, const std::vector<PhotoEntry>& targets);

// Keeps the expanded names of the last call while the template, the first
// number, the targets and their EXIF summaries are unchanged; the existence
// queries are asked afresh each time.
struct RenamePlanMemo {
  std::string rename_template;
  uint32_t seq_start = 0;
  std::vector<std::string> paths;
  std::vector<uint8_t> stars;
  std::vector<std::optional<ExifSummary>> exif;
  std::vector<size_t> shots;           // shot of each target
  std::vector<std::string> stems;      // sanitized expansions
  std::vector<std::string> new_names;  // stem + source extension
  bool valid = false;
};
RenamePlan plan_rename(const FileOps& ops, const RenameInputs& in, const std::vector<PhotoEntry>& targets,
                       RenamePlanMemo& memo);

}  // namespace vt
