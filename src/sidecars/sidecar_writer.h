#pragma once
// What a save hands to the sidecar writer thread and what comes back. Used by
// the save (state/sidecar_save.cpp) and the writer (sidecar_writer.cpp) only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "catalog/meta.h"
#include "sidecars/kept_elsewhere.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/twin_decisions.h"
#include "sidecars/unwritten_settings.h"
#include "sidecars/xmp_pending.h"
#include "develop/adjust.h"
#include "platform/atomic_file.h"
#include "platform/folder_id.h"
#include "util/channel.h"

namespace vt {

// Everything a save writes from: the open folder's records as last handed over.
struct SidecarRecords {
  std::optional<std::string> folder;
  std::optional<FolderId> folder_id;  // taken when the folder was opened
  std::vector<std::string> files;
  std::unordered_map<std::string, ImageMeta> metas;
  std::unordered_map<std::string, AdjustParams> develop;
  std::unordered_map<std::string, CropRect> crops;
  // XMP sidecars a save has yet to write (xmp_pending.h): those a save cut
  // short left stale when the folder was opened, then those of the last save
  // that could not be written. Saves without the XMP flag write them too.
  XmpPending xmp_pending;
  // The folder's JSON sidecar as these records last read or wrote it: a file
  // that differs was written by someone else since (a copy or move carrying
  // records into the open folder writes them there before its photos arrive).
  std::optional<FileStamp> json_stamp;
  // Records the window let go of since the folder was opened.
  std::unordered_set<std::string> dropped;
  // Entries of the folder's sidecar for photos the window has neither a record
  // of nor let go of: those of photos not in the folder when it was read, and
  // those others wrote there since. Every save writes them back as they stand,
  // until the window has its own. Shared, never changed: copies cost nothing.
  std::shared_ptr<const EntryTexts> others;
  // What the XMP sidecars held when last read or written here (xmp_pending.h).
  XmpKnowledge xmp;
  // Photos whose record, develop values or crop changed since the last save of
  // the XMP sidecars: theirs are written even over another program's change.
  std::unordered_set<std::string> edited;
  // The photos changed (renamed, arrived) since `xmp.names` was taken: the
  // next save that plans the XMP sidecars lists the folder for them again.
  bool names_stale = false;
  // When each field of a photo was last decided since the open, as the
  // window stamped its edits: what a sidecar that twins share says
  // (twin_decisions.h).
  DecisionMap decided;
  // Crops and settings kept in ".vantelle.json" for the sidecars that cannot
  // take them (unwritten_settings.h).
  UnwrittenMap unwritten;
};

// Entries that changed, each with its new value; absent: the entry is gone.
template <class V>
using KeyedChanges = std::vector<std::pair<std::string, std::optional<V>>>;

// One message to the writer: what changed since the previous one. Messages are
// numbered in the order they are sent.
struct SidecarChanges {
  uint64_t serial = 0;
  bool write = false;  // a save: the JSON sidecar, and every XMP sidecar when `xmp`
  bool xmp = false;
  std::optional<SidecarRecords> reset;  // replaces all records first (a folder was opened)
  std::optional<std::vector<std::string>> files;
  KeyedChanges<ImageMeta> metas;
  KeyedChanges<AdjustParams> develop;
  KeyedChanges<CropRect> crops;
  KeyedChanges<DecisionStamps> decided;
  // Photos moved out of folders that are no longer open: their entries go
  // from those folders' JSON sidecars.
  std::vector<std::string> moved_elsewhere;
  // Sidecars of the folder a rename gave new names: what is known of them
  // follows them (carry_knowledge).
  std::vector<SidecarRenamed> renamed_sidecars;
};

// Sent once every message up to `serial` is applied and written.
struct SidecarOutcome {
  uint64_t serial = 0;
  bool wrote = false;        // one of them was a save
  bool xmp = false;          // one of them asked for the XMP sidecars
  bool folder_gone = false;  // nothing written: the path no longer names the folder opened
  std::optional<std::string> error;
  // XMP sidecars left as they stood for their size (sidecars/xmp_size.h).
  std::vector<std::string> left_alone;
  // Another program's newer values the save kept in a sidecar, which the
  // writer's records took and the window's take too (kept_elsewhere.h).
  std::vector<TakenFields> taken;
  // Photos whose crop or settings their sidecar could not take: kept in
  // ".vantelle.json" (unwritten_settings.h).
  std::vector<std::string> unwritten;
};

void apply_changes(SidecarRecords& records, SidecarChanges&& changes);
// Keeps `records.dropped` up to date with changes about to be applied.
void note_dropped(SidecarRecords& records, const KeyedChanges<ImageMeta>& changes);
// Keeps `records.edited` up to date with changes about to be applied.
void note_edited(SidecarRecords& records, const SidecarChanges& changes);

// Writes the JSON sidecar and, with `xmp`, every photo's XMP sidecar (without
// it, the sidecars `records.xmp_pending` still names), holding `sidecar_lock()`.
// The records take the values another program changed that the XMP sidecars keep.
// Writes nothing into a folder that is not the one opened.
SidecarOutcome write_sidecars(SidecarRecords& records, bool xmp);

// Removes the entries of `photos` (moved away) from their folders' JSON
// sidecars, holding `sidecar_lock()`; failures are silent.
void forget_moved_records(const std::vector<std::string>& photos);

// Body of the writer thread: applies the messages in order; those that wait
// while it writes are merged into its next write (never past a folder change).
// Ends when the GUI's sending end is gone.
void sidecar_writer(Receiver<SidecarChanges> changes, Sender<SidecarOutcome> outcomes);

}  // namespace vt
