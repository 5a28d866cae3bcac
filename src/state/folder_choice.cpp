/*
 * Sends a folder to its use: it opens the folder, scans it as an ingest source, or stores it in a
 * destination form's field. choose_folder gets the folder from the native picker or, when no
 * picker program exists, sets up the in-app browser for that use.
 */
#include "state/folder_choice.h"

#include "platform/folder_browse.h"
#include "platform/folder_picker.h"
#include "state/folder_open.h"
#include "state/source_scan_start.h"

namespace vt {

// Only the four destination uses have a field; OpenFolder and IngestSource act on the folder
// itself, so they get null.
std::optional<std::string>* folder_slot(AppState& app, FolderUse use) {
  switch (use) {
    case FolderUse::IngestDest: return &app.ingest_form.dest;
    case FolderUse::IngestBackup: return &app.ingest_form.backup_dest;
    case FolderUse::TransferDest: return &app.transfer_form.dest;
    case FolderUse::ExportDest: return &app.export_form.dest;
    case FolderUse::OpenFolder:
    case FolderUse::IngestSource: break;
  }
  return nullptr;
}

void use_folder(AppState& app, FolderUse use, const std::string& dir) {
  if (use == FolderUse::OpenFolder)
    open_folder(app, dir);
  else if (use == FolderUse::IngestSource)
    start_source_scan(app, dir);
  else if (std::optional<std::string>* slot = folder_slot(app, use))
    *slot = dir;
}

void choose_folder(AppState& app, FolderUse use) {
  // The picker blocks this frame; the folder is used in the same frame.
  FolderPick pick = pick_folder();
  // Any result but NoPicker means a picker ran and held the input, even when nothing was chosen.
  if (pick.kind != PickKind::NoPicker) app.picker_was_open = true;
  if (pick.kind == PickKind::Chosen) {
    use_folder(app, use, pick.dir);
  } else if (pick.kind == PickKind::NoPicker) {
    app.folder_browser_dir = browse_start_folder();
    app.folder_browser_use = use;
  }
}

}  // namespace vt
