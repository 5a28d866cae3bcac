#pragma once
// COLLECTIONS RAPIDES counts over every file of the folder.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/meta.h"

namespace vt {

struct CollectionCounts {
  size_t kept = 0;      // "Retenues (★≥4)": stars >= 4
  size_t tagged = 0;    // "Taguées"
  size_t rejected = 0;  // "Rejets"
  size_t bursts = 0;    // "Rafales": groups of two or more
  size_t unrated = 0;   // "Sans notation": no record, or stars 0
};

// One pass over the files (one look-up each) and one over the bursts.
CollectionCounts count_collections(const std::vector<std::string>& files,
                                   const std::unordered_map<std::string, ImageMeta>& metas,
                                   const std::vector<std::vector<std::string>>& bursts);

}  // namespace vt
