#pragma once
// A copy or move writes each photo's record into the destination's
// ".vantelle.json" before the photo takes its name there. Until the job knows
// the photo arrived, the file's member "written_ahead" (which readers of the
// entries skip) says for each such entry which photo it was written for (its
// size and modification time, which a copy keeps, and where times are coarse
// a fingerprint of its content), which job wrote it and what
// stood under the name before. A job killed on the way leaves them: an entry
// whose photo stands under its name stays (and so the entries of a job of
// another machine, which nobody here can tell has ended, are settled by the
// photo alone); once that job no longer runs, any other goes back to what
// stood there before, so that no other photo later put under that name takes
// a record that was never its own. A move marks the same way, with nothing
// before, the records it takes out of its source folder.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/meta.h"
#include "platform/atomic_file.h"

namespace vt {

inline constexpr std::string_view kAheadKey = "written_ahead";
inline constexpr std::string_view kAheadKeyQuoted = "\"written_ahead\"";

// What tells a photo's file from another: its size and modification time,
// and where times are coarse a fingerprint of its content, since same-size
// photos a fraction of a second apart then share their times.
struct PhotoIdentity {
  uint64_t size = 0;
  int64_t mtime_ns = 0;
  std::optional<uint64_t> head_hash;  // `photo_head_hash`; absent: not taken
  bool operator==(const PhotoIdentity&) const = default;
};

// The identity of a regular file (links followed), without its fingerprint;
// absent when there is none.
std::optional<PhotoIdentity> photo_identity(const std::string& path);

// The identity of the photo at `path` that a mark or a recovery file carries,
// to be checked later under a name in the folder `checked_in`: with its
// fingerprint where the file system of either keeps coarse times.
std::optional<PhotoIdentity> photo_identity_for(const std::string& path, const std::string& checked_in);

// SipHash-1-3 (keys 0 and 0) of the first 64 KiB of the file; absent when it
// cannot be read. Bodies differ in their first bytes (headers, EXIF times).
std::optional<uint64_t> photo_head_hash(const std::string& path);

// Whether the file under `path` (not a link) is the photo `photo` names: the
// same size and the same modification time, to the nanosecond (a copy keeps
// it exactly), or within the 2 s that FAT rounds a copied time to where the
// file system keeps coarse times; and the same fingerprint when `photo`
// carries one. Whole seconds on both sides prove nothing: photos copied off
// FAT cards all have them, two bodies' alike.
bool photo_stands_at(const std::string& path, const PhotoIdentity& photo);
// The time test of `photo_stands_at`.
bool same_photo_time(int64_t on_disk_ns, int64_t written_for_ns, bool coarse_times);

// Whether the file system under `path` keeps coarse times. Tests, which cannot
// mount one, set their own rule; returns the rule it replaces.
using CoarseTimesRule = bool (*)(const std::string& path);
CoarseTimesRule set_coarse_times_rule(CoarseTimesRule rule);
bool coarse_times_at(const std::string& path);

// A fingerprint as files store it: 16 lowercase hexadecimal digits.
std::string head_hash_text(uint64_t hash);
std::optional<uint64_t> head_hash_of(std::string_view text);

// The "xmp_written" entry (xmp_pending.h) of the XMP sidecar carried with a
// photo: its file name and what this program knows it holds.
struct SidecarPrint {
  std::string name;
  std::string hash;
  bool operator==(const SidecarPrint&) const = default;
};

struct AheadMark {
  PhotoIdentity photo;              // the photo the entry was written for
  std::string writer;               // the job that wrote it (AheadWriter)
  std::optional<ImageMeta> before;  // the entry under that name before
  // The entry its sidecar takes in "xmp_written" once the photo stands under
  // the name; until then it is the mark's only, so that a name no photo took
  // leaves that member as it was.
  std::optional<SidecarPrint> sidecar;
  bool operator==(const AheadMark&) const = default;
};
using AheadMarks = std::map<std::string, AheadMark>;  // by entry name

// The marks in the bytes of a ".vantelle.json"; none when it has no such
// member or the member cannot be read.
AheadMarks parse_ahead_marks(std::string_view sidecar_bytes);

// The member's value text as it stands in those bytes, a well-formed JSON
// value as the sidecar's reader would take it; empty when there is none or
// the text up to its end is not that.
std::string_view ahead_member_text(std::string_view sidecar_bytes);
// The value text of the top-level member `key` of a ".vantelle.json" text;
// empty when it has none.
std::string_view sidecar_member_text(std::string_view sidecar_bytes, std::string_view key);

// The member's value text for `marks`, indented to sit at the top level of
// the document; empty for no marks.
std::string ahead_marks_text(const AheadMarks& marks);

// A job that writes records ahead, for as long as it lives: its name goes into
// every mark it writes, and until it ends nobody settles those marks. Also
// another running copy of the program on this machine counts as running.
class AheadWriter {
 public:
  AheadWriter();
  ~AheadWriter();
  AheadWriter(const AheadWriter&) = delete;
  AheadWriter& operator=(const AheadWriter&) = delete;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// Whether the job of that name may still be writing: one of this process that
// has not ended, one of another process that runs on this machine, or one of
// another machine (nothing tells).
bool ahead_writer_running(std::string_view name);

// Settles the marks in `folder`'s ".vantelle.json" whose photo stands under
// their name, whoever wrote them (their sidecar's entry goes to
// "xmp_written"), and those whose job no longer runs (see above), and
// rewrites the file when any was. The marks are read and decided
// without `sidecar_lock()`, which is taken to write: the caller does not hold
// it. Returns the error of a failed write.
FileError settle_stale_records(const std::string& folder);
// The same from the file's content as read a moment ago; true when it was rewritten.
bool settle_stale_records(const std::string& folder, const FileContent& file);

}  // namespace vt
