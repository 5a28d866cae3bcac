#include "catalog/bursts.h"

#include <algorithm>
#include <utility>

#include "imaging/file_types.h"
#include "util/path_order.h"
#include "util/photo_paths.h"

namespace vt {

BurstGrouping compute_bursts(const std::vector<std::string>& files,
                             const std::unordered_map<std::string, ExifSummary>& exif) {
  struct Timed {
    int64_t ms;
    const std::string* path;
  };
  std::vector<Timed> timed;
  timed.reserve(files.size());
  for (const std::string& path : files) {
    auto it = exif.find(path);
    if (it != exif.end() && it->second.capture_ms) timed.push_back({*it->second.capture_ms, &path});
  }
  // Stable: equal times keep path order, so the first in path order represents the burst.
  std::stable_sort(timed.begin(), timed.end(),
                   [](const Timed& a, const Timed& b) { return a.ms < b.ms; });

  BurstGrouping out;
  std::vector<std::string> open;
  auto add = [&](std::vector<std::string> burst) {
    for (const std::string& p : burst) out.index[p] = out.bursts.size();
    out.bursts.push_back(std::move(burst));
  };
  auto close = [&] {
    // Twins carry one capture time: the photos of a single shot are no burst,
    // each stays alone.
    const std::vector<size_t> shots = open.size() > 1 ? shot_numbers(open) : std::vector<size_t>{};
    if (!shots.empty() && std::all_of(shots.begin(), shots.end(), [](size_t s) { return s == 0; })) {
      for (std::string& p : open) add({std::move(p)});
    } else {
      add(std::move(open));
    }
    open.clear();
  };
  for (size_t i = 0; i < timed.size(); ++i) {
    // Sorted ascending, so the gap is non-negative; unsigned arithmetic keeps it
    // exact even for capture times at opposite ends of the 64-bit range.
    if (i > 0 && uint64_t(timed[i].ms) - uint64_t(timed[i - 1].ms) > uint64_t(kBurstGapMs)) close();
    open.push_back(*timed[i].path);
  }
  if (!open.empty()) close();
  return out;
}

std::vector<std::string> photos_to_reject(const std::vector<std::string>& list,
                                          const std::optional<std::string>& current, size_t index) {
  if (list.empty()) return {};
  auto listed = std::find_if(list.begin(), list.end(),
                             [&](const std::string& p) { return current && path_equal(p, *current); });
  const size_t keep = listed != list.end() ? size_t(listed - list.begin()) : std::min(index, list.size() - 1);
  // The kept photo's twins are the same shot: they stay with it.
  const std::vector<size_t> shot_of = shot_numbers(list);
  std::vector<std::string> out;
  for (size_t i = 0; i < list.size(); ++i)
    if (shot_of[i] != shot_of[keep]) out.push_back(list[i]);
  return out;
}

std::vector<std::string> compare_shots(const std::vector<std::string>& burst,
                                       const std::string& current) {
  const std::vector<size_t> shot_of = shot_numbers(burst);
  const size_t shots = shot_of.empty() ? 0 : *std::max_element(shot_of.begin(), shot_of.end()) + 1;
  // Per shot, the first photo of the highest rank: the current photo, then a
  // JPEG, then any other.
  struct Choice {
    size_t at;
    int rank;
  };
  std::vector<std::optional<Choice>> shown(shots);
  for (size_t i = 0; i < burst.size(); ++i) {
    const int rank = path_equal(burst[i], current) ? 2 : decodes_as_jpeg(burst[i]) ? 1 : 0;
    std::optional<Choice>& c = shown[shot_of[i]];
    if (!c || rank > c->rank) c = Choice{i, rank};
  }
  std::vector<std::string> out;
  out.reserve(shots);
  for (const std::optional<Choice>& c : shown) out.push_back(burst[c->at]);
  return out;
}

}  // namespace vt
