#include "sidecars/xmp_pending.h"

#include <cstdio>
#include <unordered_set>

#include "util/photo_paths.h"
#include "sidecars/sidecar_memo.h"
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
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

std::string pending_name(std::string_view sidecar) { return std::string(file_name_of(sidecar)); }

PendingBefore pending_before(const std::string& sidecar, const std::optional<std::string>& packet) {
  const auto stamp = entry_stamp(sidecar);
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
  if ((packet && *bytes == *packet) || !is_own_packet(*bytes)) return {};
  return PendingBefore{true, xmp_content_hash(*bytes)};
}

bool still_as_noted(const std::string& sidecar, const std::optional<std::string>& was) {
  std::optional<std::string> now;  // absent: no file
  if (entry_kind(sidecar) != EntryKind::None) {
    const std::optional<FileContent> file = read_xmp_bytes(sidecar);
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
    if (it != pending.end() && seen.insert(sidecar).second) named.emplace_back(std::move(sidecar), it);
  }
  std::vector<char> still(named.size());
  vt::parallel_for(size_t{0}, named.size(),
                   [&](size_t i) { still[i] = still_as_noted(named[i].first, named[i].second->second); });
  for (size_t i = 0; i < named.size(); ++i)
    if (still[i]) stale.insert(*named[i].second);
  return stale;
}

}  // namespace vt
