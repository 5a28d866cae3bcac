/*
 * Builds a grid cell's context menu. The file group only sets flags that open the transfer, export
 * and rename windows. The AI group sends requests about the clicked photo when AI is ready, and
 * otherwise shows a line saying why it is not. Burst entries appear only for a burst of two or
 * more. compare_burst_of makes the clicked photo current, closes any burst open in the strip and
 * opens the compare view on it.
 */
#include "views/context_menu.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "assistant/ai_ops.h"
#include "state/app_state.h"
#include "look/icons.h"
#include "look/style.h"
#include "look/widgets.h"
#include "views/compare.h"

namespace vt {

namespace {

// Room for a painted icon in place of a mark the font cannot draw (above U+FFFF).
constexpr const char* kIconRoom = "    ";

// A small accent-coloured heading followed by a separator.
void group_label(const char* text) {
  label(text, size::text_small, col::accent);
  ImGui::Separator();
}

// A menu entry whose mark is painted in the room its label leaves at the start.
bool painted_entry(const char* fixed_label, IconPainter icon) {
  // The item is submitted first so that its rectangle is known. The icon is then painted over the
  // blank room at the label's start.
  const bool clicked = ImGui::MenuItem(fixed_label);
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  // The icon is a square as tall as the item but at most 14, vertically centred at the item's left
  // edge, in the text colour.
  const float side = std::min(b.y - a.y, 14.0f), cy = (a.y + b.y) * 0.5f;
  icon(ImGui::GetWindowDrawList(), ImRect(a.x, cy - side * 0.5f, a.x + side, cy + side * 0.5f),
       ImGui::GetColorU32(ImGuiCol_Text));
  return clicked;
}

void file_entries(AppState& app) {
  group_label("Fichier");
  if (ImGui::MenuItem("⧉ Copier / Déplacer…")) app.transfer_open = true;
  // The temporary label string lives until the end of the full expression, so c_str stays usable
  // inside the call.
  if (painted_entry((std::string(kIconRoom) + "Exporter en JPEG…").c_str(), paint_disk_icon))
    app.export_open = true;
  if (ImGui::MenuItem("✎ Renommer par lot…")) app.rename_open = true;
}

void ai_entries(AppState& app, const std::string& photo, size_t burst_length) {
  if (ImGui::MenuItem("✏ Décrire la photo")) request_ai(app, photo, AiJobKind::Describe);
  if (ImGui::MenuItem("★ Noter la photo")) request_ai(app, photo, AiJobKind::Rate);
  if (painted_entry((std::string(kIconRoom) + "Générer corrections XMP").c_str(), paint_palette_icon))
    request_ai(app, photo, AiJobKind::Develop);
  ImGui::Separator();
  if (ImGui::MenuItem("⚡ Tout (1 seul appel)")) request_ai(app, photo, AiJobKind::Combined);
  // Burst entries need a burst of at least two photos.
  if (burst_length < 2) return;
  ImGui::Separator();
  if (ImGui::MenuItem("⊞ Comparer la rafale")) compare_burst_of(app, photo);
  if (painted_entry((std::string(kIconRoom) + "IA: choisir la meilleure de la rafale").c_str(),
                    paint_trophy_icon))
    request_burst_pick(app, photo);
}

}  // namespace

void compare_burst_of(AppState& app, const std::string& photo) {
  const auto it = std::find(app.visible.begin(), app.visible.end(), photo);
  // A photo that is not displayed leaves no current index.
  app.current = it == app.visible.end() ? std::nullopt
                                         : std::optional<size_t>(static_cast<size_t>(it - app.visible.begin()));
  app.strip_burst.reset();
  app.strip_index = 0;
  // This opens the compare view only when it is not already open; otherwise toggle_compare leaves
  // it.
  toggle_compare(app);
}

void photo_context_menu(AppState& app, bool ai_ready, const std::string& photo, size_t burst_length) {
  // An invisible item that sets the menu's minimum width.
  ImGui::Dummy(ImVec2(200.0f, 0.0f));  // at least 200 wide
  file_entries(app);
  ImGui::Separator();
  group_label("IA Locale");
  if (ai_ready)
    ai_entries(app, photo, burst_length);
  else
    label(app.selected_model.empty() ? "Aucun modèle sélectionné" : "Ollama non disponible", size::text_body,
          col::text_muted);
}

}  // namespace vt
