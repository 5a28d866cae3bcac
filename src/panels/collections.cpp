/*
 * Counts how many of the folder's files fall into each quick collection, going by each file's
 * metadata record, and how many burst groups hold two or more files.
 */
#include "panels/collections.h"

namespace vt {

CollectionCounts count_collections(const std::vector<std::string>& files,
                                   const std::unordered_map<std::string, ImageMeta>& metas,
                                   const std::vector<std::vector<std::string>>& bursts) {
  CollectionCounts c;
  for (const std::string& f : files) {
    auto it = metas.find(f);
    if (it == metas.end()) {
      // A file with no record counts only as unrated, in none of the other groups.
      ++c.unrated;
      continue;
    }
    const ImageMeta& m = it->second;
    // The groups overlap: a tagged 5-star file counts in both kept and tagged.
    if (m.stars >= 4) ++c.kept;
    if (m.stars == 0) ++c.unrated;
    if (m.tagged) ++c.tagged;
    if (m.reject) ++c.rejected;
  }
  for (const auto& b : bursts)
    if (b.size() >= 2) ++c.bursts;
  return c;
}

}  // namespace vt
