#pragma once
// A save writes ".vantelle.json" first and the XMP sidecars after it, so a kill
// in between leaves sidecars older than the records. Before the first XMP
// sidecar is replaced, the JSON sidecar therefore names under "xmp_pending"
// every sidecar of this program's that the save changes, with the hash of the
// bytes standing there (or nothing when there is no file yet); the save drops
// the names again once those sidecars are written.
//
// At the next open a named sidecar that still holds exactly those bytes is this
// program's own packet from before that save: its photo keeps the JSON record
// and the sidecar is written again from it. Any other content was put there by
// someone after that save and is read as usual, and a sidecar another program
// wrote is never named. Content, not modification times, tells them apart:
// times are coarse, travel with copied files and follow the clocks.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/meta.h"

namespace vt {

// Identity of a sidecar's bytes as "xmp_pending" stores it: SipHash-1-3 with
// keys 0 and 0, as 16 lowercase hexadecimal digits.
std::string xmp_content_hash(std::string_view bytes);

// The name of `sidecar` in "xmp_pending": its file name.
std::string pending_name(std::string_view sidecar);

// Whether `pending` names the sidecar of `photo`.
bool names_sidecar_of(const XmpPending& pending, std::string_view photo);

// What a save notes before it brings `sidecar` to `packet` (absent: removes it).
struct PendingBefore {
  bool noted = false;              // false: the file holds `packet` already, or is not this program's
  std::optional<std::string> was;  // the hash of this program's packet there; absent: no file
};
PendingBefore pending_before(const std::string& sidecar, const std::optional<std::string>& packet);

// Whether `sidecar` still holds what was noted: this program's packet of hash
// `was`, or no file when `was` is absent.
bool still_as_noted(const std::string& sidecar, const std::optional<std::string>& was);

// The entries of `pending` that the sidecars of `files` still match: the ones
// a save cut short left stale. Entries naming no sidecar of `files` are dropped.
XmpPending stale_sidecars(const std::vector<std::string>& files, const XmpPending& pending);

}  // namespace vt
