#include "transfer/carried_records.h"

#include <mutex>
#include <utility>

#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_lock.h"

namespace vt {

namespace {

using Change = std::pair<std::string, std::optional<ImageMeta>>;

// One read-modify-write of the folder's sidecar; absent values erase. What was
// there before the job's first write of a name is remembered for settling.
FileError rewrite(CarriedRecords& carried, const std::vector<Change>& changes) {
  if (changes.empty()) return std::nullopt;
  std::lock_guard lock(sidecar_lock());
  MetaMap records = load_sidecar_json(carried.folder);
  for (const auto& [path, meta] : changes) {
    const auto found = records.find(path);
    const std::optional<ImageMeta> old = found == records.end() ? std::nullopt : std::optional(found->second);
    carried.names.try_emplace(path, CarriedRecords::Name{old, old, false});
    if (meta)
      records.insert_or_assign(path, *meta);
    else
      records.erase(path);
  }
  if (FileError e = save_sidecar_json(carried.folder, records)) return e;
  for (const auto& [path, meta] : changes) carried.names.at(path).now = meta;
  return std::nullopt;
}

}  // namespace

FileError announce_records(CarriedRecords& carried, const std::vector<PhotoEntry>& records) {
  std::vector<Change> changes;
  for (const PhotoEntry& r : records) changes.emplace_back(r.path, r.meta);
  return rewrite(carried, changes);
}

FileError prepare_record(CarriedRecords& carried, const std::string& dest, const std::optional<ImageMeta>& meta) {
  const auto it = carried.names.find(dest);
  if (it == carried.names.end()) return meta ? rewrite(carried, {{dest, meta}}) : std::nullopt;
  const std::optional<ImageMeta>& wanted = meta ? meta : it->second.before;
  if (it->second.now == wanted) return std::nullopt;
  return rewrite(carried, {{dest, wanted}});
}

void record_taken(CarriedRecords& carried, const std::string& dest) {
  const auto it = carried.names.find(dest);
  if (it != carried.names.end()) it->second.taken = true;
}

FileError settle_records(CarriedRecords& carried) {
  std::vector<Change> changes;
  for (const auto& [path, name] : carried.names)
    if (!name.taken && name.now != name.before) changes.emplace_back(path, name.before);
  FileError e = rewrite(carried, changes);
  carried.names.clear();
  return e;
}

}  // namespace vt
