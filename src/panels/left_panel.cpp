/*
 * Draws the left panel as three collapsible sections: DOSSIERS, FILTRES and COLLECTIONS RAPIDES.
 * The folder row shows the open folder's name and file count, and calls choose_folder when
 * clicked. The filter widgets write straight into app.filters: minimum stars, colour label, reject
 * mode and tagged-only. Clicking the current choice again clears it. The collections section shows
 * counts recomputed each frame from the files, their metadata and the bursts.
 */
#include <string>

#include "state/app_state.h"
#include "look/style.h"
#include "look/widgets.h"
#include "util/unicode.h"
#include "panels/collections.h"
#include "state/folder_choice.h"
#include "look/long_text.h"
#include "look/sections.h"

namespace vt {

namespace {

constexpr const char* kOpenFolder = "Ouvrir un dossier…";

// The folder's own name, or none for a root, "..", or a name that is not text.
std::optional<std::string> folder_name(const std::string& dir) {
  std::string d = dir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  // When there is no slash, npos+1 wraps to 0 and the whole string is the name. For "/", the
  // substring after the slash is empty, so no name is returned.
  std::string name = d.substr(d.find_last_of('/') + 1);
  if (name.empty() || name == ".." || name == "/" || !is_valid_utf8(name)) return std::nullopt;
  return name;
}

// Draws the folder outline centred on c: a 10 px wide rounded body, plus three strokes for the tab
// on its upper left.
void paint_folder_icon(ImDrawList* dl, ImVec2 c, ImU32 colour) {
  dl->AddRect(ImVec2(c.x - 5.0f, c.y - 3.5f), ImVec2(c.x + 5.0f, c.y + 5.0f), colour, 2.0f, 0, 1.3f);
  dl->AddLine(ImVec2(c.x - 5.0f, c.y - 5.0f), ImVec2(c.x + 0.5f, c.y - 5.0f), colour, 1.3f);
  dl->AddLine(ImVec2(c.x - 5.0f, c.y - 5.0f), ImVec2(c.x - 5.0f, c.y - 3.5f), colour, 1.3f);
  dl->AddLine(ImVec2(c.x + 0.5f, c.y - 5.0f), ImVec2(c.x + 2.5f, c.y - 3.5f), colour, 1.3f);
}

// The button spans the row minus 8 px margins. With a folder open it is filled and shows an accent
// icon. With no folder it is filled only while hovered. A click opens the folder choice in either
// case.
void folder_row(AppState& app) {
  PanelRow row(28.0f);
  row.space(8.0f);
  ImRect r = row.button("##folder", row.avail() - 8.0f, 28.0f);
  bool hovered = ImGui::IsItemHovered();
  bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float cy = (r.Min.y + r.Max.y) * 0.5f;
  ImU32 icon = col::text_muted, text = col::text_secondary;
  std::string label = kOpenFolder;
  if (app.folder) {
    dl->AddRectFilled(r.Min, r.Max, col::selected_fill, 4.0f);
    icon = col::accent;
    text = col::text;
    // When the folder has no usable name, the label stays "Ouvrir un dossier…" even though a
    // folder is open.
    if (auto name = folder_name(*app.folder)) label = *name;
  } else if (hovered) {
    dl->AddRectFilled(r.Min, r.Max, col::control, 4.0f);
  }
  paint_folder_icon(dl, ImVec2(r.Min.x + 18.0f, cy), icon);
  // The name gives way to the count: elided in its middle 8 before it.
  float name_right = r.Max.x - 10.0f;
  // The count is right-aligned at name_right. name_right then moves left by the count's width plus
  // an 8 px gap, which narrows the space left for the name.
  if (app.folder && !app.files.empty()) {
    const std::string count = std::to_string(app.files.size());
    draw_text(dl, ImVec2(name_right, cy), col::text_muted, count, size::text_small, false, Anchor::RightCenter);
    name_right -= text_size(count, size::text_small).x + 8.0f;
  }
  // The name is elided to fit between its start at +33 px and name_right.
  label = elided_middle(label, name_right - (r.Min.x + 33.0f), width_at(12.0f));
  draw_text(dl, ImVec2(r.Min.x + 33.0f, cy), text, label, size::text_button, false, Anchor::LeftCenter);
  if (clicked) choose_folder(app);
}

// Five star buttons use the integers 1–5 as ids, and stars up to the current minimum are filled.
// For example, with a minimum of 3, clicking star 3 removes the filter and clicking star 5 sets it
// to 5.
void rating_filter(std::optional<uint8_t>& min_stars) {
  PanelRow row(20.0f);
  row.space(14.0f);
  const uint8_t m = min_stars.value_or(0);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (uint8_t d = 1; d <= 5; ++d) {
    ImRect r = row.button(d, 20.0f, 20.0f);
    bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    ImVec2 c = r.GetCenter();
    paint_star(dl, c.x, c.y, 8.0f, d <= m, d <= m ? col::star : col::text_muted);
    if (clicked) {
      if (min_stars == d)
        min_stars.reset();
      else
        min_stars = d;
    }
  }
}

// Five label swatches use the integers 1–5 as ids, and the selected one is framed in white 3 px
// outside its edge. Clicking the selected swatch clears the filter. The crossed box after them
// always clears it.
void color_filter(std::optional<uint8_t>& color) {
  PanelRow row(22.0f);
  row.space(14.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (uint8_t c = 1; c <= 5; ++c) {
    ImRect r = row.button(c, 22.0f, 22.0f);
    bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    dl->AddRectFilled(r.Min, r.Max, label_colour(c), 4.0f);
    if (color == c)
      dl->AddRect(ImVec2(r.Min.x - 3.0f, r.Min.y - 3.0f), ImVec2(r.Max.x + 3.0f, r.Max.y + 3.0f),
                  col::white, 6.0f, 0, 1.5f);
    if (clicked) {
      if (color == c)
        color.reset();
      else
        color = c;
    }
    row.space(2.0f);
  }
  ImRect r = row.button("##clear_color", 22.0f, 22.0f);
  if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) color.reset();
  dl->AddRect(r.Min, r.Max, col::text_muted, 4.0f, 0, 1.0f);
  ImVec2 m = r.GetCenter();
  dl->AddLine(ImVec2(m.x - 5.0f, m.y - 5.0f), ImVec2(m.x + 5.0f, m.y + 5.0f), col::text_muted, 1.0f);
  dl->AddLine(ImVec2(m.x - 5.0f, m.y + 5.0f), ImVec2(m.x + 5.0f, m.y - 5.0f), col::text_muted, 1.0f);
}

void filters_body(FilterSettings& f) {
  vspace(4.0f);
  vspace(4.0f);
  panel_subheading("NOTE");
  // The star and colour rows both use integer ids 1–5, and pushing a separate id scope for each
  // keeps them from colliding.
  ImGui::PushID("##note");
  rating_filter(f.min_stars);
  ImGui::PopID();
  vspace(8.0f);
  panel_subheading("ÉTIQUETTE");
  ImGui::PushID("##label");
  color_filter(f.color);
  ImGui::PopID();
  vspace(10.0f);
  panel_subheading("REJETS");
  struct Choice {
    const char* id;
    RejectMode mode;
    IconPainter icon;
    const char* text;
  };
  static const Choice kChoices[] = {
      {"##rej_all", RejectMode::All, paint_grid_icon, "Afficher tous"},
      {"##rej_hide", RejectMode::Hide, paint_reject_icon, "Masquer les rejets"},
      {"##rej_only", RejectMode::Only, paint_reject_icon, "Rejets seulement"},
  };
  // The three rows act as radio choices: a click sets that mode, and the row matching the current
  // mode shows as selected.
  for (const Choice& c : kChoices)
    if (panel_list_row(c.id, f.reject_mode == c.mode, c.icon, c.text)) f.reject_mode = c.mode;
  vspace(10.0f);
  panel_subheading("TAG");
  // Each click flips the tagged-only filter on or off.
  if (panel_list_row("##tagged_only", f.tagged_only, paint_check_icon, "Taguées seulement"))
    f.tagged_only = !f.tagged_only;
  vspace(4.0f);
  vspace(8.0f);
}

void collections_body(const AppState& app) {
  vspace(4.0f);
  CollectionCounts n = count_collections(app.files, app.metas, app.bursts);
  collection_row("##kept", false, paint_star_in_rect, "Retenues (★≥4)", n.kept);
  collection_row("##tagged", false, paint_check_icon, "Taguées", n.tagged);
  collection_row("##rejected", false, paint_reject_icon, "Rejets", n.rejected);
  collection_row("##bursts", false, paint_stack_icon, "Rafales", n.bursts);
  collection_row("##unrated", false, paint_grid_icon, "Sans notation", n.unrated);
  vspace(8.0f);
}

void left_panel(AppState& app) {
  // Each section body is drawn only when section_header returns true for its id.
  if (section_header(app, "dossiers", "DOSSIERS")) {
    vspace(4.0f);
    folder_row(app);
    vspace(8.0f);
  }
  if (section_header(app, "filtres", "FILTRES")) filters_body(app.filters);
  if (section_header(app, "collections", "COLLECTIONS RAPIDES")) collections_body(app);
}

}  // namespace

void left_panel_frame(AppState& app) {
  ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  // The divider is drawn on the outer window along its right edge, and the sections are drawn in a
  // child filling the content region.
  vline(ImGui::GetWindowDrawList(), pos.x + size.x - 1.0f, pos.y, pos.y + size.y, col::stroke);
  ImGui::BeginChild("##left_panel", ImGui::GetContentRegionAvail(), false);
  left_panel(app);
  ImGui::EndChild();
}

}  // namespace vt
