// Keyboard shortcuts: the frame's queued actions applied to the state, and
// the loupe's prefetch of the current photo and its neighbours.
#include <imgui.h>

#include "state/record_edits.h"
#include "state/selection_moves.h"
#include "state/current_photo.h"
#include "frame/keys.h"
#include "frame/key_capture.h"
#include "state/previews.h"
#include "views/compare.h"
#include "views/crop.h"

namespace vt {

// Actions run in queue order and each reads the state as the previous one left it. So in one
// frame, Enter followed by a later row such as R sees the view Confirm just set. Crop mode is
// tested before the view in Confirm, Back and Crop, so Enter and Escape finish a crop whatever the
// view.
void apply_key_action(AppState& app, const KeyAction& action) {
  switch (action.kind) {
    case KeyActionKind::Move:
      move_selection(app, action.step);
      break;
    case KeyActionKind::Confirm:
      if (app.crop_mode) {
        commit_crop(app);
      } else if (app.view_mode == ViewMode::Grid) {
        // Grid goes straight to Loupe. Loupe and Compare leave through show_view_tab and
        // leave_compare.
        app.view_mode = ViewMode::Loupe;
      } else if (app.view_mode == ViewMode::Loupe) {
        show_view_tab(app, ViewMode::Grid);
      } else {
        leave_compare(app);
      }
      break;
    case KeyActionKind::Back:
      if (app.crop_mode) {
        cancel_crop(app);
      } else if (app.view_mode == ViewMode::Compare) {
        leave_compare(app);
      } else {
        show_view_tab(app, ViewMode::Grid);
      }
      break;
    case KeyActionKind::SetStars:
      set_stars(app, action.value);
      break;
    case KeyActionKind::SetColor:
      set_color_label(app, action.value);
      break;
    case KeyActionKind::ToggleReject:
      toggle_reject(app);
      break;
    case KeyActionKind::ToggleTag:
      toggle_tagged(app);
      break;
    case KeyActionKind::OpenRename:
      app.rename_open = true;
      break;
    case KeyActionKind::Compare:
      toggle_compare(app);
      break;
    case KeyActionKind::ShowGrid:
      show_view_tab(app, ViewMode::Grid);
      break;
    case KeyActionKind::ShowLoupe:
      show_view_tab(app, ViewMode::Loupe);
      break;
    case KeyActionKind::Crop:
      if (app.crop_mode) {
        commit_crop(app);
      } else if (current_photo(app)) {
        start_crop_mode(app);
      }
      break;
  }
}

// Runs once per frame from update(), after the queued results and before the loupe prefetch.
void handle_keys(AppState& app) {
  KeyPresses& presses = waiting_key_presses();
  // What is typed in a field, or in the folder browser that stands for the
  // picker's dialog, never rates or moves.
  if (ImGui::GetIO().WantTextInput || app.folder_browser_dir) {
    // The presses are dropped, not kept. Kept presses would be taken and applied by the first
    // frame after the field loses focus or the browser closes.
    presses.clear();
    return;
  }
  // Takes only this frame's share. The rest stays in the deque, and update() asks for an immediate
  // repaint while key_presses_waiting() is true.
  const KeyFrame frame = take_key_frame(presses);
  // The view conditions read the view from before the first action.
  for (const KeyAction& a : build_key_queue(frame, app.view_mode, app.thumb_size))
    apply_key_action(app, a);
}

// A burst shown in the strip takes precedence over the visible list, and its strip_index is the
// position. Without a burst or a current photo, nothing is requested.
void loupe_prefetch(AppState& app) {
  if (app.view_mode != ViewMode::Loupe) return;
  const std::vector<std::string>* list = nullptr;
  size_t pos = 0;
  if (app.strip_burst) {
    list = &*app.strip_burst;
    pos = app.strip_index;
  } else if (app.current) {
    list = &app.visible;
    pos = *app.current;
  } else {
    return;
  }
  if (pos >= list->size()) return;
  const std::string& path = (*list)[pos];
  request_decode(app, path);
  request_exif(app, path);
  // Neighbours are requested only once the current photo's preview is resident, so they never
  // compete with it for the first decode.
  if (!app.preview_lru.contains(path)) return;
  for (int offset : {1, -1, 2, -2}) {
    // Signed so that offsets before the start can be tested. Example: at pos 0 of a 3-photo list,
    // +1 and +2 are requested, while -1 and -2 give p < 0 and are skipped.
    const int64_t p = static_cast<int64_t>(pos) + offset;
    if (p < 0 || p >= static_cast<int64_t>(list->size())) continue;
    const std::string& neighbour = (*list)[static_cast<size_t>(p)];
    request_decode(app, neighbour);
    request_exif(app, neighbour);
  }
}

}  // namespace vt
