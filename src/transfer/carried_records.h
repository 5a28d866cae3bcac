#pragma once
// The records a copy or move carries into its destination folder's
// ".vantelle.json". Each is written there before its photo takes its name, so
// that a kill at any moment leaves every photo that arrived with its record
// beside it, while the source folder still holds the record of every photo
// not yet gone. Until the job settles a name, the file also says which photo
// its entry was written for (records_ahead.h): names written ahead for photos
// that then went elsewhere, or not at all, get their former entries back,
// from the job itself or, after a kill, from whoever next opens the folder or
// starts a job into it. The XMP sidecar carried with a photo takes its entry
// in "xmp_written" the same way: in the mark first, in that member once the
// photo stands under its name.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/meta.h"
#include "sidecars/records_ahead.h"
#include "platform/atomic_file.h"
#include "transfer/types.h"

namespace vt {

struct CarriedRecords {
  std::string folder;
  std::string writer;  // the job's name in the marks (AheadWriter)
  struct Name {
    std::optional<ImageMeta> before;  // the entry before this job wrote it
    std::optional<ImageMeta> now;     // the entry as written
    std::optional<PhotoIdentity> photo;  // the photo `now` was written for, while marked
    std::optional<SidecarPrint> sidecar;  // its sidecar's entry, in the mark
    bool taken = false;               // a photo of the job stands under it
  };
  std::unordered_map<std::string, Name> names;  // by destination path
};

// A record to write ahead: under `path`, for the photo of that identity.
struct AheadRecord {
  std::string path;
  ImageMeta meta;
  PhotoIdentity photo;
  std::optional<SidecarPrint> sidecar;  // the entry its carried sidecar takes
};

// One read-modify-write of the folder's sidecar under the process-wide
// sidecar lock: settles every name handled so far (a name a photo took keeps
// its entry, any other gets its former entry back; all are forgotten), then
// writes `next` ahead.
FileError advance_records(CarriedRecords& carried, const std::vector<AheadRecord>& next);
// Before the photo `photo` identifies takes `dest`: the entry there becomes
// `meta`, written for that photo with the entry `sidecar` of the sidecar it
// brings, or, for a photo without a record to carry, what it was before this
// job wrote it. A record whose photo has no identity (no file) is not written.
FileError prepare_record(CarriedRecords& carried, const std::string& dest, const std::optional<ImageMeta>& meta,
                         const std::optional<PhotoIdentity>& photo,
                         const std::optional<SidecarPrint>& sidecar = std::nullopt);
// The photo now stands under `dest`: its entry stays, and its sidecar's
// entry goes to "xmp_written" when the name is settled.
void record_taken(CarriedRecords& carried, const std::string& dest);
// Settles every name; the job writes nothing further ahead.
FileError settle_records(CarriedRecords& carried);

// A photo about to leave its folder in a move, with its identity.
struct MovingPhoto {
  std::string path;
  PhotoIdentity photo;
  bool has_record = false;  // the job carries a record of it
};
// Before photos leave `folder`: their entries in its sidecar are marked as
// moved, each for the photo it is (records_ahead.h, with nothing before), so
// that after a kill the next open of the folder, or a job into it, drops the
// records whose photo is gone or is another photo, while the photos that did
// not leave keep theirs. Photos without a record on disk or in the job are
// not marked; no sidecar is created for marks alone.
FileError mark_moving_out(const std::string& folder, const std::string& writer, const std::vector<MovingPhoto>& photos);

}  // namespace vt
