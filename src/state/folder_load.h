#pragma once
// Reading a folder that is being opened, off the GUI thread: its photos in path
// order and their records from the JSON sidecar and every XMP sidecar, handed
// back as one plain value that the GUI takes in with moves.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "state/displayed_list.h"
#include "sidecars/records_ahead.h"
#include "sidecars/sidecar_writer.h"
#include "sidecars/unwritten_settings.h"
#include "catalog/meta.h"
#include "sidecars/xmp_pending.h"
#include "develop/adjust.h"
#include "imaging/decode_result.h"
#include "imaging/work_queue.h"
#include "platform/atomic_file.h"
#include "util/channel.h"

namespace vt {

// The photos' records as the folder's sidecars give them.
struct FolderRecords {
  std::unordered_map<std::string, ImageMeta> metas;
  std::unordered_map<std::string, AdjustParams> develop;
  std::unordered_map<std::string, CropRect> crops;
  // ".vantelle.json" as it was read (absent: there was none). A file job or an
  // AI answer may write it before the folder is taken in; the stamp tells.
  std::optional<FileStamp> json_stamp;
  // The sidecars a save cut short left stale, to be written again (xmp_pending.h).
  XmpPending xmp_pending;
  // What the XMP sidecars held when read, what this program last wrote there,
  // and their names on disk (xmp_pending.h).
  XmpKnowledge xmp;
  // ".vantelle.json" entries of photos not listed, kept as their text for the saves.
  std::shared_ptr<const EntryTexts> others;
  // XMP sidecars not read for their size (sidecars/xmp_size.h), in list order.
  std::vector<std::string> oversized;
  // Each listed photo's identity as read: what its records carry if they are
  // kept aside once the folder is gone (a card pulled out).
  std::unordered_map<std::string, PhotoIdentity> identities;
  // A record took a sidecar's newer decision: ".vantelle.json" is to say so.
  bool took_newer = false;
  // Crops and settings ".vantelle.json" keeps for sidecars that could not take
  // them: they stand over the sidecars' and are written there when they can be.
  UnwrittenMap unwritten;
};

// The folder's thumbnail workers, started by the read on its filled queue so
// that the first screen decodes while the frame loop takes the read in; their
// results wait in `rx`. Dropped while still holding the queue (a read that is
// cancelled, superseded or never taken in), it stops them.
struct FolderThumbnails {
  std::shared_ptr<WorkQueue> queue;
  std::optional<Receiver<DecodeResult>> rx;
  size_t workers = 0;

  FolderThumbnails() = default;
  FolderThumbnails(FolderThumbnails&&) noexcept = default;
  FolderThumbnails& operator=(FolderThumbnails&& o) noexcept;
  ~FolderThumbnails();
};

struct FolderLoad {
  std::string folder;
  std::optional<FolderId> id;  // taken before the listing
  // Why a batch rename cut short could not be finished here (for the status bar).
  std::optional<std::string> rename_error;
  std::vector<std::string> files;
  FolderRecords records;
  // Two copies of all the above for the sidecar saver: its own and its writer's.
  SidecarRecords saver_copy, writer_copy;
  // The displayed list by the rules of the moment the folder was chosen (no
  // EXIF summary and no burst yet), and a thumbnail queue filled with it.
  DisplayRules rules;
  std::vector<std::string> visible;
  FolderThumbnails thumbnails;
  std::vector<std::string> exif_files;  // the EXIF scan's own copy of `files`
  // The photo whose preview the read asked for on the window's behalf.
  std::optional<std::string> preview_started;
};

// Where a folder read stands, for a hook that holds it there (tests force the
// order of a read and what happens meanwhile).
enum class FolderReadStep : uint8_t {
  Listed,    // the photos are listed, no record is read yet
  JsonRead,  // ".vantelle.json" is read and the sidecar lock let go; not parsed yet
};
// Called on the read's thread, which keeps its own copy: what it touches it
// must share ownership of.
using FolderReadHook = std::function<void(FolderReadStep, const std::string& folder)>;

// The JSON sidecar (after the temporary files of killed saves are removed,
// both under the sidecar lock, and parsed outside it; the entries of photos
// that `files` does not hold are kept as text), then every photo's XMP
// sidecar merged under its record, read in parallel. With `cancel` set, stops
// early with a partial result.
FolderRecords read_folder_records(const std::string& folder, const std::vector<std::string>& files,
                                  const std::atomic<bool>& cancel, const FolderReadHook& hook = {});

// Makes the saver's two copies of the load's records.
void copy_for_saving(FolderLoad& load);

// Finishes a batch rename cut short there, lists the folder, reads its records,
// makes its displayed list by `rules`, starts the preview of its first photo
// (sent on `previews`, when given) and the thumbnail workers on it, and copies
// the records for saving; absent when cancelled on the way.
std::optional<FolderLoad> load_folder(const std::string& folder, const DisplayRules& rules,
                                      const std::atomic<bool>& cancel, const FolderReadHook& hook = {},
                                      const std::optional<Sender<DecodeResult>>& previews = std::nullopt);

// The GUI's end of a load in flight. Dropping it loses the load's result; the
// cancel flag stops its reading early.
struct PendingFolderLoad {
  std::string folder;
  Receiver<FolderLoad> rx;
  std::shared_ptr<std::atomic<bool>> cancel;
  // Photos that file jobs moved away while the folder was read: the listing may
  // hold them, the folder taken in does not.
  std::vector<std::string> moved_away;
  // Reads started again because ".vantelle.json" changed while it was read.
  int rereads = 0;
};

// Starts `load_folder` on a thread of its own (on the calling thread when no
// thread can be made). The channel closes without a message when the load
// fails or is cancelled. `wake` (when set) is called once the load has ended.
PendingFolderLoad start_folder_load(const std::string& folder, const DisplayRules& rules,
                                    std::function<void()> wake = {}, FolderReadHook hook = {},
                                    std::optional<Sender<DecodeResult>> previews = std::nullopt);

// Folder reads whose thread has not ended, cancelled ones included, so that
// whoever removes what they read (a test's folders) can wait for none.
size_t folder_reads_running();

}  // namespace vt
