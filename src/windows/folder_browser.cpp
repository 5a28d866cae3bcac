/*
 * A folder browser window that starts at app.folder_browser_dir and lists its subfolders under a
 * ".." row, with "Ouvrir" and "Annuler" below. Clicks only record an intent during the frame.
 * After End, a single change is applied: opening hands the shown folder to use_folder for
 * app.folder_browser_use and closes the browser, cancelling or the close box just closes it, and a
 * row click moves the browser to that folder. The subfolder listing lives in a function-static
 * Listing, so the file system is read only when the folder changes or the window reappears.
 */
#include "windows/folder_browser.h"
#include "state/folder_choice.h"

#include <imgui.h>

#include <optional>
#include <string>

#include "state/app_state.h"
#include "look/fonts.h"
#include "look/style.h"
#include "look/widgets.h"
#include "platform/folder_browse.h"
#include "util/unicode.h"

namespace vt {

namespace {

constexpr float kRowHeight = 24.0f;

// The listing of the folder on screen, read again only when the folder
// changes or the window reopens (not every frame).
struct Listing {
  std::string dir;
  SubFolders sub;
  bool valid = false;
};

Listing& listing() {
  static Listing l;
  return l;
}

// One clickable row; `name` is drawn as display text (a name that is not
// UTF-8 shows replacement characters), never used as a label or ID.
bool folder_row(const char* id, const std::string& name, ImU32 colour) {
  const bool clicked = ImGui::Selectable(id, false, 0, ImVec2(0.0f, kRowHeight));
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  draw_text(ImGui::GetWindowDrawList(), ImVec2(a.x + 6.0f, (a.y + b.y) * 0.5f), colour,
            utf8_lossy(name), size::text_body, false, Anchor::LeftCenter);
  return clicked;
}

}  // namespace

void folder_browser_window(AppState& app) {
  if (!app.folder_browser_dir) return;
  // Copied rather than referenced, because folder_browser_dir is reset before use_folder reads
  // dir.
  const std::string dir = *app.folder_browser_dir;
  std::optional<std::string> go_to;
  bool open = true, open_dir = false;

  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(480, 420), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Choisir un dossier", &open, ImGuiWindowFlags_NoSavedSettings)) {
    Listing& l = listing();
    // Rereading on IsWindowAppearing means reopening the same folder picks up changes made on disk
    // meanwhile.
    if (!l.valid || l.dir != dir || ImGui::IsWindowAppearing()) l = {dir, list_sub_folders(dir), true};

    ImGui::PushFont(font_body());
    ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(col::text_secondary));
    ImGui::PushTextWrapPos(0.0f);
    const std::string shown = utf8_lossy(dir);
    ImGui::TextUnformatted(shown.c_str(), shown.c_str() + shown.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::Separator();

    // Reserves one framed row plus spacing for the buttons; the negative child height fills the
    // window minus that footer.
    const float footer = ImGui::GetFrameHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y;
    if (ImGui::BeginChild("##folder_list", ImVec2(0.0f, -footer), false)) {
      if (folder_row("##up", "..", col::text)) go_to = parent_folder(dir);
      if (!l.sub.error.empty())
        label(l.sub.error, size::text_body, col::label_red);
      else if (l.sub.names.empty())
        label("Aucun sous-dossier", size::text_body, col::text_muted);
      for (size_t i = 0; i < l.sub.names.size(); ++i) {
        // Every row uses the fixed id "##sub", so PushID(i) is what keeps the rows distinct; names
        // are never used as IDs.
        ImGui::PushID(static_cast<int>(i));
        if (folder_row("##sub", l.sub.names[i], col::text)) go_to = child_folder(dir, l.sub.names[i]);
        ImGui::PopID();
      }
    }
    ImGui::EndChild();

    if (button("Ouvrir")) open_dir = true;
    ImGui::SameLine();
    if (button("Annuler")) open = false;
  }
  ImGui::End();

  // Exactly one outcome is applied, in this order of priority: open, then close, then navigation.
  if (open_dir) {
    app.folder_browser_dir.reset();
    use_folder(app, app.folder_browser_use, dir);
  } else if (!open) {
    app.folder_browser_dir.reset();
  } else if (go_to) {
    app.folder_browser_dir = *go_to;
  }
}

}  // namespace vt
