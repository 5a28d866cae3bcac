/*
 * Tracks which sidecars a save was about to change and whether they still hold those bytes. Before
 * a save, pending_before reads each sidecar once, from the memo when the stamp matches or else
 * from disk, and notes the hash of this program's bytes. At the next open, stale_sidecars
 * re-hashes each named sidecar through still_as_noted and keeps only the entries that still match.
 * carry_knowledge moves the written, seen and base entries along with sidecar renames.
 */
#include "sidecars/xmp_pending.h"

#include <cstdio>
#include <unordered_set>

#include "util/photo_paths.h"
#include "sidecars/sidecar_memo.h"
#include "sidecars/written_since.h"
#include "sidecars/xmp_writer.h"
#include "util/siphash.h"
#include "sidecars/xmp_size.h"
#include "sidecars/written_since.h"
#include "platform/atomic_file.h"
#include "util/parallel.h"

namespace vt {

std::string xmp_content_hash(std::string_view bytes) {
  const uint64_t h = siphash13(0, 0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  char hex[17];
  // The hash is zero-padded to 16 digits, so a value of 0xff becomes "00000000000000ff", which
  // fits hex with its terminator.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

std::string pending_name(std::string_view sidecar) { return std::string(file_name_of(sidecar)); }

PendingBefore pending_before(const std::string& sidecar, const std::optional<std::string>& packet) {
  const auto stamp = entry_stamp(sidecar);
  // When nothing stands there, a coming packet is noted as creating the file (was absent), and
  // removing nothing notes nothing.
  if (!stamp) return PendingBefore{packet.has_value(), std::nullopt};
  if (packet && memo_matches(sidecar, *stamp, *packet)) return {};  // most sidecars of a save
  std::optional<std::string> bytes = memo_bytes(sidecar, *stamp);
  if (!bytes) {
    std::optional<FileContent> file = read_xmp_bytes(sidecar);
    if (!file) return {};  // not a file this program can read (or too large): not one of its own
    // The write that follows finds it in the memo and reads it no more.
    memo_remember(sidecar, file->stamp, file->bytes, is_own_packet(file->bytes));
    bytes = std::move(file->bytes);
  }
  // A file already equal to the packet needs no rewrite, and another program's file is never
  // named, so neither is noted.
  if ((packet && *bytes == *packet) || !is_own_packet(*bytes)) return {};
  return PendingBefore{true, xmp_content_hash(*bytes)};
}

bool still_as_noted(const std::string& sidecar, const std::optional<std::string>& was) {
  std::optional<std::string> now;  // absent: no file
  if (entry_kind(sidecar) != EntryKind::None) {
    const std::optional<FileContent> file = read_xmp_bytes(sidecar);
    // A file that cannot be read, or is not this program's packet, no longer matches what was
    // noted.
    if (!file || !is_own_packet(file->bytes)) return false;
    now = xmp_content_hash(file->bytes);
  }
  // What was noted is known: its absence says there was no file.
  return !xmp_changed_elsewhere(true, was, now);
}

XmpPending stale_sidecars(const std::vector<std::string>& files, const XmpPending& pending,
                          const SidecarNames& names) {
  XmpPending stale;
  if (pending.empty()) return stale;
  std::vector<std::pair<std::string, XmpPending::const_iterator>> named;
  std::unordered_set<std::string> seen;
  for (const std::string& photo : files) {
    std::string sidecar = sidecar_path_of(photo, names);
    const auto it = pending.find(pending_name(sidecar));
    // Two photos may map to one sidecar path, so seen keeps only the first and each file is hashed
    // once.
    if (it != pending.end() && seen.insert(sidecar).second) named.emplace_back(std::move(sidecar), it);
  }
  // The flags are char rather than bool because vector<bool> packs bits, and the parallel workers
  // writing neighbouring slots would then share bytes.
  std::vector<char> still(named.size());
  vt::parallel_for(size_t{0}, named.size(),
                   [&](size_t i) { still[i] = still_as_noted(named[i].first, named[i].second->second); });
  for (size_t i = 0; i < named.size(); ++i)
    if (still[i]) stale.insert(*named[i].second);
  return stale;
}

namespace {

// Takes `name`'s entry out of `map` (left there when `keep`); absent: none.
template <class Map>
std::optional<typename Map::mapped_type> take_entry(Map& map, const std::string& name, bool keep) {
  const auto it = map.find(name);
  if (it == map.end()) return std::nullopt;
  std::optional<typename Map::mapped_type> out = it->second;
  // out already holds a copy, so the erase leaves the result intact; with keep set, the old name
  // retains its entry, as a copied sidecar does.
  if (!keep) map.erase(it);
  return out;
}

}  // namespace

void carry_knowledge(XmpKnowledge& k, const std::vector<SidecarRenamed>& renamed) {
  struct Known {
    std::optional<std::optional<std::string>> written, seen;
    std::optional<std::shared_ptr<const XmpSidecar>> base;
  };
  std::vector<Known> known;
  known.reserve(renamed.size());
  for (const SidecarRenamed& r : renamed)
    known.push_back(Known{take_entry(k.written, r.from, r.copied), take_entry(k.seen, r.from, r.copied),
                          take_entry(k.base, r.from, r.copied)});
  for (size_t i = 0; i < renamed.size(); ++i) {
    const SidecarRenamed& r = renamed[i];
    const Known& was = known[i];
    const auto carried = [&](const std::optional<std::string>& hash) { return carried_written(hash, r.was, r.now); };
    // When the old name had no entry, the new name's entry is cleared too, because it described a
    // different file.
    if (was.written)
      k.written.insert_or_assign(r.to, carried(*was.written));
    else
      k.written.erase(r.to);
    if (was.seen)
      k.seen.insert_or_assign(r.to, carried(*was.seen));
    else
      k.seen.erase(r.to);
    if (was.base)
      k.base.insert_or_assign(r.to, *was.base);
    else
      k.base.erase(r.to);
  }
}

}  // namespace vt
