/*
 * Turns a scope into photo entries by walking the matching list of paths and pairing each path
 * with a copy of its record.
 */
#include "transfer/batch_targets.h"

namespace vt {

std::vector<PhotoEntry> batch_targets(const TargetSource& source, BatchScope scope) {
  std::vector<PhotoEntry> out;
  const auto add = [&](const std::string& path) {
    const auto it = source.metas.find(path);
    // A path without a record still yields an entry, with a default ImageMeta.
    out.push_back(PhotoEntry{path, it == source.metas.end() ? ImageMeta{} : it->second});
  };
  switch (scope) {
    case BatchScope::Current:
      if (source.current) add(*source.current);
      break;
    case BatchScope::Displayed:
      out.reserve(source.visible.size());
      for (const std::string& p : source.visible) add(p);
      break;
    default:
      for (const std::string& p : source.files) {
        const auto it = source.metas.find(p);
        // Untagged or recordless files are skipped, and the folder's path order is kept.
        if (it != source.metas.end() && it->second.tagged) add(p);
      }
      break;
  }
  return out;
}

}  // namespace vt
