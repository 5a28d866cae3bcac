#pragma once
// Records that the last save before a close or a folder change could not write
// into their folder (a full or read-only disk, a folder gone) wait in the
// app-data folder, "vantelle/recovery", one file per folder, until that folder
// is opened again: its open takes them in and saves them there.
//
// The close keeps them (`keep_unsaved_records`), the open takes them in
// (`take_in_kept_records`) and the first save after it that writes
// everything lets their files go (`settle_recovery`).
//
// A folder is found again by what it is: its canonical path (a link to it, or
// the same disk under another device number, finds it), confirmed by the
// identity of its photos. Only photos holding a decision that their sidecars
// do not are kept. Each photo's records carry the photo's identity and
// what stood on disk for it when they were kept, so the open decides photo by
// photo: a decision written there since by anyone else wins, and a photo that
// is no longer the one they were kept for takes nothing.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/meta.h"
#include "develop/adjust.h"
#include "platform/atomic_file.h"
#include "platform/folder_id.h"
#include "sidecars/records_ahead.h"
#include "sidecars/sidecar_names.h"

namespace vt {

struct AppState;
struct SidecarSaver;

// The folder's path with every link resolved; absent when it does not resolve.
std::optional<std::string> canonical_folder(const std::string& folder);

// The recovery file of the folder whose canonical path is `canonical` (any
// spelling of a folder that resolves is resolved first); absent without an
// app-data folder.
std::optional<std::string> recovery_file_path(const std::string& canonical);

// What stood on disk for a photo when its records were kept aside.
struct PhotoOnDisk {
  std::optional<ImageMeta> entry;    // its entry of ".vantelle.json"; absent: none
  std::optional<PhotoIdentity> xmp;  // its XMP sidecar's; absent: none
  bool operator==(const PhotoOnDisk&) const = default;
};

// One photo's data as the recovery file keeps it.
struct KeptPhoto {
  ImageMeta meta;
  std::optional<AdjustParams> develop;
  std::optional<CropRect> crop;
  std::optional<PhotoIdentity> identity;  // absent: not known (an older file, a folder gone)
  std::optional<PhotoOnDisk> on_disk;     // absent: not known, as above
};

// A photo's record (absent: the default one), develop values and crop.
struct PhotoValues {
  std::optional<ImageMeta> meta;
  std::optional<AdjustParams> develop;
  std::optional<CropRect> crop;
};
PhotoValues photo_values(const std::string& photo, const std::unordered_map<std::string, ImageMeta>& metas,
                         const std::unordered_map<std::string, AdjustParams>& develop,
                         const std::unordered_map<std::string, CropRect>& crops);

// The decisions a kept photo holds: its parts that differ from what the
// folder's sidecars give for it (`given`). A part that does not is no
// decision: it adds nothing and erases nothing.
struct KeptParts {
  bool record = false;
  bool develop = false;  // develop values and crop
};
KeptParts kept_decisions(const KeptPhoto& kept, const PhotoValues& given);

struct KeptRecords {
  std::string file;
  std::string folder;       // canonical path; in older files, the folder as it was opened
  int64_t written_ns = 0;   // the file's modification time
  std::map<std::string, KeptPhoto> photos;  // by file name
};

// The records of the photos of `files` that hold a decision the folder's
// sidecars do not (the default record, no develop and no crop included, so
// that a record cleared in memory clears on disk too), with each photo's
// identity and what stands on disk for it, while the folder is still the one
// `id` names; once it is gone, every photo's, with its identity as its open
// read it (`identities`). `canonical` is the folder's canonical path when it
// no longer resolves, `names` its sidecars named in other letters.
KeptRecords records_to_keep(const std::string& folder, const std::optional<FolderId>& id,
                            const std::string& canonical, const std::vector<std::string>& files,
                            const std::unordered_map<std::string, ImageMeta>& metas,
                            const std::unordered_map<std::string, AdjustParams>& develop,
                            const std::unordered_map<std::string, CropRect>& crops, const SidecarNames& names,
                            const std::unordered_map<std::string, PhotoIdentity>& identities);

// Writes `kept` to the recovery file of its folder; sets `kept.file`. Only a
// file of `replaces` (those whose records `kept` carries) is replaced: one that
// stands under the folder's name and is not among them holds other records
// (of another disk at that path, of photos away at an open), and `kept` goes
// under a free name beside it. Returns the failure.
FileError write_kept_records(KeptRecords& kept, const std::vector<std::string>& replaces = {});

// Every recovery file that can be read, oldest first.
std::vector<KeptRecords> read_all_kept_records();

// Whether `kept` was written for the folder whose canonical path is `canonical`.
bool kept_for_folder(const KeptRecords& kept, const std::string& canonical);

// Whether the folder (opened at `folder`) is the one the records were kept
// for: one of the photos whose identity they carry stands under its name, or
// they carry none.
bool confirmed_by_photos(const KeptRecords& kept, const std::string& folder);

// What the open takes in of one kept photo, now that `photo` is listed and
// `entry_now` is its entry of ".vantelle.json": its record unless that entry
// or its XMP sidecar changed since the records were kept, its develop values
// and crop unless its XMP sidecar did. `placed` is false when the file under
// its name is not the photo they were kept for: then nothing is taken.
// `names`: the folder's sidecars named in other letters.
struct KeptTake {
  bool placed = true;
  bool record = false;
  bool develop = false;  // develop values and crop
};
KeptTake decide_kept_photo(const std::string& photo, const KeptPhoto& kept, const std::optional<ImageMeta>& entry_now,
                           int64_t kept_at_ns, const SidecarNames& names);

// What became of the records that the last save before a close or a folder
// change could not write: kept aside (`kept`: the folder's name, which the
// status bar's note names), or lost (`error`: why, as the status bar's save
// failure says it).
struct KeptAside {
  std::optional<std::string> kept, error;
};
// Called after that save (flush_sidecars): when it failed, the open folder's
// records go to its recovery file.
KeptAside keep_unsaved_records(AppState& app);

// At a folder's open, once its records are in the state and before
// `sidecar_folder_opened` (whose writer may rewrite a sidecar that a save cut
// short, which would read as another writer's change): takes in what its
// recovery files hold, photo by photo, saved at the next save: of each file
// only the decisions it kept, and of two files that kept one for the same
// photo, the newer's. `AppState.recovery_notes` tells what was taken in, what
// gave way to a newer decision, what stays aside and, for any folder, which
// recovery files name a folder that cannot be found. `names`: the folder's
// sidecars named in other letters, and `identities` its photos', as its read
// found them. True when a record changed.
bool take_in_kept_records(AppState& app, const SidecarNames& names,
                          std::unordered_map<std::string, PhotoIdentity> identities);

// Once the folder holds what its recovery files gave: they go, and what could
// not be placed is kept aside on its own, written before any file goes (until
// it is, they stay, and the next save or open settles them again).
void settle_recovery(SidecarSaver& s);

}  // namespace vt
