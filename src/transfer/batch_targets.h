#pragma once
// The photos a batch operation applies to, by scope.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "transfer/types.h"

namespace vt {

// What the scopes read from the application state.
struct TargetSource {
  std::optional<std::string> current;             // the current-photo rule's answer
  const std::vector<std::string>& visible;        // displayed order
  const std::vector<std::string>& files;          // the folder, path order
  const std::unordered_map<std::string, ImageMeta>& metas;
};

// Current: the current photo; Displayed: the displayed list; any other value:
// the folder's tagged photos, displayed or not. Each with a copy of its record.
std::vector<PhotoEntry> batch_targets(const TargetSource& source, BatchScope scope);

}  // namespace vt
