#pragma once
// Grouping of a folder's photos into bursts by capture time.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/exif_summary.h"

namespace vt {

struct BurstGrouping {
  std::vector<std::vector<std::string>> bursts;       // each never empty, earliest photo first
  std::unordered_map<std::string, size_t> index;      // path → position in `bursts`
};

// Neighbouring capture times at most this far apart belong to one burst.
inline constexpr int64_t kBurstGapMs = 999;

// Photos of `files` (path order) with a capture time in `exif`, chained into
// bursts; photos without a capture time belong to none.
BurstGrouping compute_bursts(const std::vector<std::string>& files,
                             const std::unordered_map<std::string, ExifSummary>& exif);

}  // namespace vt
