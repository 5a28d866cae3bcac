/*
 * Draws the rating controls for the current photo: five stars, five colour swatches and the tag
 * and reject toggles, each in its own PanelRow. State comes from a copy of the photo's ImageMeta,
 * or a default one when there is no photo or no record. Clicks go to set_stars, set_color_label,
 * toggle_tagged and toggle_reject.
 */
#include "panels/evaluation.h"

#include "state/app_state.h"
#include "state/record_edits.h"
#include "state/current_photo.h"
#include "look/style.h"
#include "look/widgets.h"
#include "look/sections.h"

namespace vt {

namespace {

// Describes one full-width toggle: its ID, fill and accent while on, icon painter and side, label
// and its x offset, and the shortcut key shown in a badge.
struct FlagButton {
  const char* id;
  ImU32 active_fill, accent;
  IconPainter icon;
  float icon_side;
  const char* text;
  float text_x;
  const char* key;
};

bool flag_button(const FlagButton& b, bool on) {
  PanelRow row(28.0f);
  row.space(14.0f);
  ImRect r = row.button(b.id, row.avail() - 14.0f, 28.0f);
  bool hovered = ImGui::IsItemHovered();
  bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float cy = (r.Min.y + r.Max.y) * 0.5f;
  dl->AddRectFilled(r.Min, r.Max, on ? b.active_fill : col::control, 5.0f);
  // Accent ink and border while on or hovered, otherwise secondary text ink and the normal stroke.
  ImU32 ink = on || hovered ? b.accent : col::text_secondary;
  dl->AddRect(r.Min, r.Max, on || hovered ? b.accent : col::stroke, 5.0f, 0, 1.0f);
  // The icon is a square of icon_side centred 16 px from the left edge.
  float h = b.icon_side * 0.5f, ix = r.Min.x + 16.0f;
  b.icon(dl, ImRect(ix - h, cy - h, ix + h, cy + h), ink);
  draw_text(dl, ImVec2(r.Min.x + b.text_x, cy), ink, b.text, size::text_button, false, Anchor::LeftCenter);
  // A 16×14 badge for the key, 22 px in from the right edge.
  ImVec2 k0(r.Max.x - 22.0f, cy - 7.0f), k1(k0.x + 16.0f, k0.y + 14.0f);
  dl->AddRectFilled(k0, k1, col::hover, 3.0f);
  dl->AddRect(k0, k1, col::stroke, 3.0f, 0, 1.0f);
  draw_text(dl, ImVec2((k0.x + k1.x) * 0.5f, cy), col::text_secondary, b.key, size::text_caption, true,
            Anchor::Center);
  return clicked;
}

}  // namespace

// With stars 3, a click on star 3 gives 0 and a click on star 4 gives 4.
uint8_t star_click_rating(uint8_t stars, uint8_t n) { return stars == n ? 0 : n; }

void rating_stars(AppState& app, uint8_t stars) {
  // Scopes the integer IDs 1 to 5 so they do not clash with the swatches' IDs 1 to 5.
  ImGui::PushID("##stars");
  PanelRow row(28.0f);
  row.space(14.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (uint8_t n = 1; n <= 5; ++n) {
    ImRect r = row.button(n, 28.0f, 28.0f);
    bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    ImVec2 c = r.GetCenter();
    bool filled = n <= stars;
    paint_star(dl, c.x, c.y, 12.0f, filled, filled ? col::star : col::text_muted);
    // Called inside the loop; the remaining stars this frame are still drawn with the old rating.
    if (clicked) set_stars(app, star_click_rating(stars, n));
  }
  ImGui::PopID();
}

void color_swatches(AppState& app, std::optional<uint8_t> color) {
  ImGui::PushID("##swatches");
  PanelRow row(26.0f);
  row.space(14.0f);
  // Five swatches share the width less 30 px, which is four 4-px gaps plus the 14-px right margin;
  // an avail of 230 gives 40 px each.
  float w = (row.avail() - 30.0f) / 5.0f;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (uint8_t n = 1; n <= 5; ++n) {
    ImRect r = row.button(n, w, 26.0f);
    bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    ImU32 c = label_colour(n);
    // The chosen colour is drawn solid with an outline; the others are drawn at alpha 140.
    if (color && *color == n) {
      dl->AddRectFilled(r.Min, r.Max, c, 4.0f);
      dl->AddRect(r.Min, r.Max, col::swatch_outline, 4.0f, 0, 1.5f);
    } else {
      dl->AddRectFilled(r.Min, r.Max, with_alpha(c, 140), 4.0f);
    }
    row.space(4.0f - ImGui::GetStyle().ItemSpacing.x);
    if (clicked) set_color_label(app, n);
  }
  ImGui::PopID();
}

void tag_button(AppState& app, bool tagged) {
  // Static, so built once on first use.
  static const FlagButton b{"##tag", col::selected_fill, col::accent, paint_check_icon, 12.0f,
                            "Taguer", 28.0f, "T"};
  if (flag_button(b, tagged)) toggle_tagged(app);
}

void reject_button(AppState& app, bool reject) {
  static const FlagButton b{"##reject", col::reject_fill, col::label_red, paint_reject_icon, 14.0f,
                            "Rejeter", 29.0f, "X"};
  if (flag_button(b, reject)) toggle_reject(app);
}

void evaluation_section_body(AppState& app) {
  // A default record when there is no photo or no record, so every control shows as unset.
  ImageMeta m;
  if (auto path = current_photo(app)) {
    auto it = app.metas.find(*path);
    if (it != app.metas.end()) m = it->second;
  }
  vspace(6.0f);
  rating_stars(app, m.stars);
  vspace(8.0f);
  panel_subheading("ÉTIQUETTE COULEUR");
  color_swatches(app, m.color);
  vspace(10.0f);
  tag_button(app, m.tagged);
  vspace(8.0f);
  reject_button(app, m.reject);
  vspace(8.0f);
}

}  // namespace vt
