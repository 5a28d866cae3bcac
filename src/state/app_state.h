#pragma once
// The one application-state record, owned by the GUI thread and passed by reference.
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ai/server.h"
#include "ai/types.h"
#include "state/export_form.h"
#include "state/folder_load.h"
#include "state/ingest_form.h"
#include "state/iptc_form.h"
#include "state/photo_caches.h"
#include "state/recovery_notes.h"
#include "state/rename_form.h"
#include "state/transfer_form.h"
#include "textures/texture.h"
#include "textures/texture_lru.h"
#include "state/thumb_residency.h"
#include "catalog/exif_summary.h"
#include "catalog/filters.h"
#include "catalog/templates.h"
#include "catalog/meta.h"
#include "develop/adjust.h"
#include "imaging/decode_result.h"
#include "develop/develop_result.h"
#include "imaging/work_queue.h"
#include "platform/thread_time.h"
#include "transfer/types.h"
#include "util/channel.h"

namespace vt {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

struct SidecarSaver;  // state/sidecar_save.h

enum class ViewMode : uint8_t { Grid = 0, Loupe = 1, Compare = 2 };

// An AI request about a photo whose decoded image was not cached yet.
struct AiWaitingRequest {
  std::string path;
  AiJobKind kind = AiJobKind::Describe;
};

// Height of one console entry as last laid out, so entries out of view are
// skipped without measuring their text again.
struct ConsoleEntryHeight {
  uint64_t job_id = 0;
  size_t answer_bytes = 0;
  bool running = false;
  float width = 0;
  float height = 0;
};

// What a folder chosen in a picker is for.
enum class FolderUse : uint8_t { OpenFolder, IngestSource, IngestDest, IngestBackup, TransferDest, ExportDest };

// The per-photo records and caches are its base, so every rule over them
// (clear, rekey, erase) sees one list; they are read as `app.metas` and so on.
struct AppState : PhotoCaches {
  AppState();  // the permanent channels and every default
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // The monotonic clock that the frame's throttles read (burst regrouping, AI
  // probe); tests set one they move.
  std::function<Instant()> clock = Clock::now;
  // The GUI thread's processor time, which the frame's work budget reads
  // (thumbnail upload time): waiting, for the texture lock the blank maker
  // holds under software GL say, spends none of it. Tests set one they move.
  std::function<std::chrono::nanoseconds()> work_clock = thread_cpu_time;

  // Folder and displayed list
  std::optional<std::string> folder;
  // The folder being opened while it is read; `folder` is absent meanwhile.
  std::optional<PendingFolderLoad> folder_load;
  // Ends the frame loop's wait for events (thread-safe); empty without a window.
  std::function<void()> wake_frame_loop;
  // Given to each folder read, which calls it at its steps (tests hold a read
  // there); empty in the program.
  FolderReadHook folder_read_hook;
  // The same wake, coalesced, signalled by every result channel the frame
  // awaits; the frame rearms it before it takes results in.
  std::shared_ptr<WakeSignal> frame_wake;
  // Called by the frame after it has taken results in and before it plans the
  // next frame (tests have a worker answer there); empty in the program.
  std::function<void()> before_repaint_plan;
  std::vector<std::string> files;
  std::vector<std::string> visible;
  uint64_t visible_version = 0;  // counts the refreshes of `visible`
  std::optional<size_t> current;
  std::string search_text;
  FilterSettings filters;
  bool sort_by_rating = false;
  bool group_bursts = false;
  std::vector<std::vector<std::string>> bursts;
  std::unordered_map<std::string, size_t> burst_index;
  bool bursts_dirty = false;
  Instant last_burst_grouping;
  size_t thumbs_missing = 0;

  // Views and selection
  ViewMode view_mode = ViewMode::Grid;
  std::optional<std::vector<std::string>> strip_burst;
  size_t strip_index = 0;
  std::vector<std::string> compare_list;
  size_t compare_first = 0;
  size_t compare_selected = 0;
  size_t compare_panes = 2;
  float thumb_size = 200.0f;
  float zoom = 1.0f;
  float pan_x = 0.0f, pan_y = 0.0f;
  std::optional<std::string> loupe_path;
  bool loupe_blur = false, loupe_over = false, loupe_under = false, loupe_auto = false;
  bool crop_mode = false;
  CropRect crop_edit;
  std::optional<float> crop_aspect;
  uint8_t crop_handle = 255;
  std::map<std::string, bool> collapsed_sections;
  bool style_applied = false;
  bool slider_dragging = false;

  // Saving (the records are in PhotoCaches)
  bool sidecar_dirty = false;
  bool xmp_dirty = false;
  // Counts the edits of records, settings and crops (`next_decision`).
  uint64_t decision_clock = 0;
  Instant last_save;
  Instant last_develop_change;

  // Channels, threads and jobs
  Sender<DecodeResult> preview_tx;
  Receiver<DecodeResult> preview_rx;
  Sender<ExifResult> exif_tx;
  Receiver<ExifResult> exif_rx;
  Sender<DevelopResult> auto_tx;
  Receiver<DevelopResult> auto_rx;
  Sender<DevelopResult> develop_tx;
  Receiver<DevelopResult> develop_rx;
  Receiver<CardList> cards_rx;
  std::optional<Receiver<DecodeResult>> thumbs_rx;
  std::optional<Receiver<PullProgress>> pull_rx;
  std::optional<Receiver<SourceScanResult>> source_scan_rx;
  std::optional<RunningJob> job;
  size_t job_done = 0, job_total = 0;
  std::string job_file;
  std::vector<std::string> job_errors;
  std::optional<AiWorker> ai_worker;
  std::shared_ptr<WorkQueue> work_queue;
  size_t decode_workers = 0;  // threads are detached; only their count is kept
  std::shared_ptr<std::atomic<bool>> exif_scan_cancel;

  // Windows and their settings
  bool console_open = false, transfer_open = false, export_open = false, rename_open = false,
       display_open = false, ingest_open = false;
  // The in-app folder browser's current folder; set while it is open (no picker program).
  std::optional<std::string> folder_browser_dir;
  FolderUse folder_browser_use = FolderUse::OpenFolder;
  // A blocking folder picker ran in this frame: the input that came while it
  // was open was its own, and the frame drops it.
  bool picker_was_open = false;
  TransferForm transfer_form;
  ExportForm export_form;
  RenameForm rename_form;
  IngestForm ingest_form;
  IptcForm iptc_form;
  std::string thumb_label_template{kFilenameTemplate};
  std::vector<CardInfo> cards;
  bool cards_seen = false;

  // Local AI assistant
  AiServerStatus ai_status = AiServerStatus::Checking;
  std::optional<Instant> last_server_check;  // absent: the first probe is due at once
  std::vector<ModelEntry> models;
  bool models_loaded = false;
  std::string selected_model;
  uint32_t ai_image_side = 768;
  std::vector<AiLogEntry> ai_journal;
  std::string pull_status;
  std::optional<std::string> pulling_model;
  std::string ai_url = ai_server_url;  // fixed; tests point it at their fake server
  std::vector<AiWaitingRequest> ai_waiting;
  bool ai_results_applied = false;  // in this frame's AI step: one more frame follows
  std::vector<ConsoleEntryHeight> console_heights;  // by journal position

  // Last sidecar save failure, shown by the status bar until a save succeeds.
  std::optional<std::string> sidecar_error;
  // The last save could not write everything: what it had to write stays due
  // and is tried again by itself, paced (kSaveRetryPace, sidecar_save.h).
  bool save_failed = false;
  // What the saves have to say besides a failure (records taken back at the
  // folder's open, or kept aside when it was left); status bar.
  RecoveryNotes recovery_notes;
  // What finishing an interrupted rename at the folder's open could not do; status bar.
  std::optional<std::string> rename_recovery_error;
  // XMP sidecars of the open folder left alone for their size (sidecars/xmp_size.h),
  // each named once by the status bar until another folder is opened.
  std::vector<std::string> oversized_sidecars;
  // Those left alone because something that is not a file holds their name.
  std::vector<std::string> not_a_file_sidecars;
  // Photos whose crop or settings their sidecar could not take, kept in
  // ".vantelle.json" instead (sidecars/unwritten_settings.h); named once.
  std::vector<std::string> unwritten_photos;
  // The GUI's end of the sidecar writer thread; made by the first save.
  std::shared_ptr<SidecarSaver> sidecar_saver;
};

}  // namespace vt
