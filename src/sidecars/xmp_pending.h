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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/meta.h"
#include "sidecars/sidecar_names.h"
#include "sidecars/xmp_reader.h"

namespace vt {

// Identity of a sidecar's bytes as "xmp_pending" stores it: SipHash-1-3 with
// keys 0 and 0, as 16 lowercase hexadecimal digits.
std::string xmp_content_hash(std::string_view bytes);

// The name of `sidecar` in "xmp_pending": its file name.
std::string pending_name(std::string_view sidecar);

// What a save notes before it brings `sidecar` to `packet` (absent: removes it).
struct PendingBefore {
  bool noted = false;              // false: the file holds `packet` already, or is not this program's
  std::optional<std::string> was;  // the hash of this program's packet there; absent: no file
};
PendingBefore pending_before(const std::string& sidecar, const std::optional<std::string>& packet);

// Whether `sidecar` still holds what was noted: this program's packet of hash
// `was`, or no file when `was` is absent.
bool still_as_noted(const std::string& sidecar, const std::optional<std::string>& was);

// What a save knows of the folder's XMP sidecars besides their records. A
// sidecar whose content is not what this program last wrote or read there was
// changed by someone else since: the newer decision, which a save neither
// overwrites (unless the photo was edited here since) nor removes, and which
// the next open takes into the records (".vantelle.json" keeps `written` as its
// "xmp_written" member for that). Content, not modification times, tells them
// apart, for the reasons given above (the test: written_since.h).
struct XmpKnowledge {
  // By sidecar file name: the content hash of what this program last wrote there.
  XmpPending written;
  // By sidecar file name: the content hash of what stood there when this program
  // last read or wrote it, absent when there was no file. Names not in it are
  // unknown (a photo that arrived since, a folder saved without being opened).
  std::unordered_map<std::string, std::optional<std::string>> seen;
  // By sidecar file name: what the file of hash `seen` said, as read (its crop
  // in the file's frame), so that a save tells this program's decisions from
  // another program's later ones. Names not in it: not known.
  std::unordered_map<std::string, std::shared_ptr<const XmpSidecar>> base;  // shared: copies cost nothing
  SidecarNames names;
};

// A sidecar of the folder that this program gave another name there (a
// rename), by file names, with the content hashes of its bytes before and
// after (a retargeted rdf:about changes them).
struct SidecarRenamed {
  std::string from, to;
  std::string was, now;
  bool copied = false;  // `from` stays too (the photo that keeps its name keeps it)
  bool operator==(const SidecarRenamed&) const = default;
};

// What `k` knows of each sidecar's old name goes to its new one, as
// carried_written (written_since.h) brings it to the new bytes; an old name
// left behind is no longer known, and a new name whose old one was not known
// is not either. All leave their old names before any takes its new one, so
// that swaps and chains keep each sidecar's own.
void carry_knowledge(XmpKnowledge& k, const std::vector<SidecarRenamed>& renamed);

// The entries of `pending` that the sidecars of `files` still match: the ones
// a save cut short left stale. Entries naming no sidecar of `files` are dropped.
XmpPending stale_sidecars(const std::vector<std::string>& files, const XmpPending& pending,
                          const SidecarNames& names = {});

}  // namespace vt
