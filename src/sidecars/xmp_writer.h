#pragma once
// The XMP sidecar of a photo: packet text, writing, and the AI description.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/meta.h"
#include "sidecars/photo_frame.h"
#include "sidecars/kept_elsewhere.h"
#include "sidecars/xmp_reader.h"
#include "develop/adjust.h"
#include "platform/atomic_file.h"

namespace vt {

// Whether a photo's data need a packet: the record has content, a develop value
// is not 0 (NaN counts as not 0), or it has a crop (a rectangle that is not the full frame).
bool needs_packet(const ImageMeta& meta, const AdjustParams& develop, const std::optional<CropRect>& crop);

// The 45-line packet of one photo (`crop` absent or full frame: no crop lines).
// With a crop and the photo's `frame`, the crop edges are written in the
// stored pixels' frame, with the stored size and the orientation beside them;
// without a frame, as they are.
std::string xmp_packet_text(std::string_view photo_path, const ImageMeta& meta, const AdjustParams& develop,
                            const std::optional<CropRect>& crop,
                            const std::optional<PhotoFrame>& frame = std::nullopt);

// The frame a packet of `photo` needs: the photo's when it has a crop.
std::optional<PhotoFrame> frame_for_packet(const std::string& photo, const std::optional<CropRect>& crop);

// Appends one list property ("Seq", "Alt" or "Bag"); items are written as they are, empty ones included.
void write_rdf_list(std::string& out, std::string_view property, std::string_view kind,
                    const std::vector<std::string>& items, bool language);

// Brings one sidecar file to `packet`, or removes it when `packet` is absent.
// Unchanged bytes are not rewritten; the old file is replaced atomically; a
// version another program wrote is first kept as a backup (sidecar_backup.h).
// A file larger than any sidecar or something that is not a file, and a
// packet above that size, are left as they are (xmp_size.h), with no error,
// and set `left_alone` (when given). `keeps_theirs`: `packet` keeps
// everything of the file's (a rewrite, see SidecarStep), which then needs a
// backup only when it has none.
FileError put_xmp_sidecar(const std::string& sidecar, const std::optional<std::string>& packet,
                          bool* left_alone = nullptr, bool keeps_theirs = false);

// What a save knows of one sidecar (xmp_pending.h).
struct SidecarHistory {
  std::optional<std::string> written;  // the hash of what this program last wrote there
  bool seen = false;                   // whether `seen_hash` is known
  std::optional<std::string> seen_hash;  // what stood there when last read or written; absent: no file
  bool edited = true;                  // the photo's data changed here since the last save
  // What the file held then, as read (its crop in the file's frame): what
  // this program's decisions are told apart from. Absent: not known.
  std::shared_ptr<const XmpSidecar> base;
};

enum class SidecarAction : uint8_t { Keep, Write, Remove };

struct SidecarStep {
  SidecarAction action = SidecarAction::Keep;
  std::string text;  // Write: the file's new content
  // Whether the file then holds what this program wrote there (or nothing),
  // with `hash` its content hash (absent: no file).
  bool ours = false;
  std::optional<std::string> hash;
  // Keep: a file larger than any sidecar or not a file, or a new content
  // above that size (xmp_size.h)
  bool left_alone = false;
  bool unreadable = false;    // Keep: a file the save cannot read
  bool keeps_theirs = false;  // Write: `text` is the file with this program's changes, all else kept
  std::shared_ptr<const XmpSidecar> values;  // with `ours`: what the file then holds, as read, when known
  // A file changed elsewhere since: its values, and the record fields this
  // save keeps as they stand there, which the photos' records take (kept_elsewhere.h).
  std::shared_ptr<const XmpSidecar> elsewhere;
  RecordFields taken;
};

// What a save does with one sidecar, given this program's `packet` for it
// (absent: its photo needs none):
// - a file changed by someone else since (by content, see `history`) is kept
//   as it stands unless the photo was edited here since; the values of it
//   that stay are noted for the records (`taken`);
// - a file that is not this program's packet changes only where this program
//   decided something: a value the record holds that the file read then
//   (`history.base`) did not, or one the record no longer holds. Where the
//   values the file holds agree already, it stays byte for byte; otherwise
//   only those properties are replaced (xmp_document.h), and a file that
//   cannot be rewritten so (not XML) becomes the packet;
// - a file is removed only when it is this program's packet and holds what
//   this program last wrote there (or, with nothing known, one of its own
//   packets), never another writer's;
// - this program's own packet becomes the new packet, byte for byte;
// - nothing is written above the cap, and what is not a file stays (xmp_size.h).
SidecarStep plan_xmp_sidecar(const std::string& sidecar, const std::optional<std::string>& packet,
                             const SidecarHistory& history);

// Puts an AI description as the dc:description of the photo's existing
// sidecar, written as the packet writes a caption: into the file's first
// description of the photo, replacing any caption the file's descriptions
// hold, all else of the file kept (merge_xmp_packet), and saved like any
// rewrite of it (put_xmp_sidecar). A photo without sidecar, one that is not
// XML or holds no description, one whose file is larger than any sidecar or
// would be with the description, and a description that is not UTF-8, are
// left alone (success). Only the final write can fail.
FileError write_ai_description(const std::string& photo_path, std::string_view description);

// Whether a sidecar text was written by this program: well-formed XML whose
// x:xmpmeta names this program as its toolkit.
bool is_own_packet(std::string_view text);

}  // namespace vt
