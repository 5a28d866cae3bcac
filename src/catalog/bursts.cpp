#include "catalog/bursts.h"

#include <algorithm>
#include <utility>

namespace vt {

BurstGrouping compute_bursts(const std::vector<std::string>& files,
                             const std::unordered_map<std::string, ExifSummary>& exif) {
  struct Shot {
    int64_t ms;
    const std::string* path;
  };
  std::vector<Shot> shots;
  shots.reserve(files.size());
  for (const std::string& path : files) {
    auto it = exif.find(path);
    if (it != exif.end() && it->second.capture_ms) shots.push_back({*it->second.capture_ms, &path});
  }
  // Stable: equal times keep path order, so the first in path order represents the burst.
  std::stable_sort(shots.begin(), shots.end(),
                   [](const Shot& a, const Shot& b) { return a.ms < b.ms; });

  BurstGrouping out;
  std::vector<std::string> open;
  auto close = [&] {
    for (const std::string& p : open) out.index[p] = out.bursts.size();
    out.bursts.push_back(std::move(open));
    open.clear();
  };
  for (size_t i = 0; i < shots.size(); ++i) {
    // Sorted ascending, so the gap is non-negative; unsigned arithmetic keeps it
    // exact even for capture times at opposite ends of the 64-bit range.
    if (i > 0 && uint64_t(shots[i].ms) - uint64_t(shots[i - 1].ms) > uint64_t(kBurstGapMs)) close();
    open.push_back(*shots[i].path);
  }
  if (!open.empty()) close();
  return out;
}

}  // namespace vt
