// The central panel: the hint for an empty list (or a folder being read), the loupe, the compare view
// or the thumbnail grid.
#include <imgui.h>

#include "state/app_state.h"
#include "state/previews.h"
#include "look/style.h"
#include "look/widgets.h"
#include "views/compare.h"
#include "views/grid.h"
#include "views/loupe.h"

namespace vt {

namespace {

// Until a folder's list comes in, the view says that it is being read.
void empty_folder_hint(const AppState& app) {
  const char* text = app.folder_load ? "Lecture du dossier…" : "Ouvrez un dossier pour commencer.";
  const ImVec2 at = ImGui::GetCursorScreenPos(), avail = ImGui::GetContentRegionAvail();
  draw_text(ImGui::GetWindowDrawList(), ImVec2(at.x + avail.x * 0.5f, at.y + avail.y * 0.5f),
            col::text_secondary, text, size::text_body, false, Anchor::Center);
}

void grid_view(AppState& app) {
  apply_grid_clicks(app, thumbnail_grid(app));
  // The grid asks for the current index's preview and EXIF (not the full
  // current-photo rule: a burst open in the strip does not count here).
  if (!app.current || *app.current >= app.visible.size()) return;
  const std::string& path = app.visible[*app.current];
  if (!app.preview_lru.contains(path)) request_decode(app, path);
  if (!app.exif.count(path)) request_exif(app, path);
}

}  // namespace

void central_panel(AppState& app) {
  if (app.visible.empty()) {
    empty_folder_hint(app);
  } else if (app.view_mode == ViewMode::Loupe) {
    loupe_view(app);
  } else if (app.view_mode == ViewMode::Compare) {
    if (app.compare_list.size() < 2) {
      app.view_mode = ViewMode::Grid;
    } else {
      compare_view(app);
    }
  } else {
    grid_view(app);
  }
}

}  // namespace vt
