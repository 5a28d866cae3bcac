#pragma once
// Grouping of a folder's photos into bursts by capture time, the photos
// that keeping one photo of a burst rejects, and those its compare shows.
#include <cstddef>
#include <optional>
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
// bursts; photos without a capture time belong to none. Twins (a RAW and its
// JPEG, shot_numbers) are one shot: a chain of a single shot is no burst, and
// each of its photos forms a burst of one.
BurstGrouping compute_bursts(const std::vector<std::string>& files,
                             const std::unordered_map<std::string, ExifSummary>& exif);

// "✓ Garder cette photo" and the AI's pick: the photo kept is `current` when it
// is in `list`, else the list's photo at `index` (clamped to the list). The
// photos of the list's other shots are returned, in list order: the kept
// photo's twins (shot_numbers) stay with it. An empty list keeps nothing and
// rejects nothing.
std::vector<std::string> photos_to_reject(const std::vector<std::string>& list,
                                          const std::optional<std::string>& current, size_t index);

// The compare of a burst: one photo per shot (shot_numbers), in shot order.
// `current` stands for its own shot; each other shot shows its first JPEG
// (decodes_as_jpeg), or its first photo where it has none (a RAW alone).
std::vector<std::string> compare_shots(const std::vector<std::string>& burst,
                                       const std::string& current);

}  // namespace vt
