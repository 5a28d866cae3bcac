/*
 * Draws the develop adjustments for the current photo. develop_section_body copies the photo's
 * AdjustParams into a working copy, then lets each slider row edit one field of it through a
 * member pointer. It optionally shows a grid-view preview and offers the reset button. It writes
 * the copy back with store_develop_change only when something changed. Slider rows are painted by
 * hand over a track reserved with row.button, map pointer drags through the slider_mapping helpers
 * and set app.slider_dragging while held.
 */
#include "panels/develop_sliders.h"
#include "state/develop_textures.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "state/app_state.h"
#include "state/current_photo.h"
#include "state/previews.h"
#include "look/style.h"
#include "look/widgets.h"
#include "develop/develop.h"
#include "look/sections.h"
#include "panels/slider_mapping.h"

namespace vt {

bool develop_slider_row(AppState& app, const char* label, float& value, float lo, float hi) {
  bool changed = false;
  PanelRow row(22.0f);
  row.space(14.0f);
  ImRect lab = row.cell(74.0f, 22.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  draw_text(dl, ImVec2(lab.Min.x, (lab.Min.y + lab.Max.y) * 0.5f), col::text_secondary, label,
            11.5f, false, Anchor::LeftCenter);

  // Track width is what remains after the 14-px right margin, the 44-px value cell and a 6-px gap,
  // but never under 60 px.
  float w = std::max(row.avail() - 14.0f - 44.0f - 6.0f, 60.0f);
  ImRect track = row.button("##track", w, 22.0f);
  bool active = ImGui::IsItemActive();
  bool double_clicked = ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
  float left = track.Min.x, right = track.Max.x, cy = (track.Min.y + track.Max.y) * 0.5f;
  float span = right - left;

  dl->AddLine(ImVec2(left, cy), ImVec2(right, cy), col::hover, 2.0f);
  float x0 = slider_x(0.0f, lo, hi, left, span);
  dl->AddLine(ImVec2(x0, cy - 4.0f), ImVec2(x0, cy + 4.0f), col::stroke, 1.0f);
  float xv = slider_x(value, lo, hi, left, span);  // the value before this frame's input
  // A non-finite value, such as a NaN read from a sidecar, has no position; the fill and knob are
  // then left out while the track and zero mark still show.
  if (std::isfinite(xv)) {
    dl->AddLine(ImVec2(x0, cy), ImVec2(xv, cy), col::accent, 2.0f);
    dl->AddCircleFilled(ImVec2(xv, cy), 5.0f, col::accent);
    dl->AddCircle(ImVec2(xv, cy), 5.0f, col::knob_ring, 0, 1.0f);
  }

  if (active) {
    float pointer = ImGui::GetIO().MousePos.x;
    if (pointer > -FLT_MAX) {  // the toolkit's "no pointer" position
      float step = slider_step(lo, hi);
      // (pointer - left) / span is the pointer's place along the track, 0 at the left end and 1 at
      // the right; slider_candidate turns it into a value in lo..hi.
      float candidate = slider_candidate(lo, hi, (pointer - left) / span);
      if (slider_takes(value, candidate, step)) {
        value = candidate;
        changed = true;
      }
    }
    // Set in every frame the track is held.
    app.slider_dragging = true;
  }
  if (double_clicked && slider_resets(value)) {
    value = 0.0f;
    changed = true;
  }

  ImRect val = row.cell(44.0f, 22.0f);
  // The value text shows the value after this frame's input, while the knob above still shows the
  // value from before it.
  draw_text(dl, ImVec2(val.Max.x, (val.Min.y + val.Max.y) * 0.5f),
            slider_value_muted(value) ? col::text_muted : col::text,
            slider_value_text(value, lo, hi), 11.5f, true, Anchor::RightCenter);
  return changed;
}

void develop_preview(const Texture& texture) {
  // The width left after the 14-px indent, less 14 more: the same margin on both sides.
  float w = std::max(ImGui::GetContentRegionAvail().x - 14.0f - 14.0f, 60.0f);
  float tw = static_cast<float>(texture.width), th = static_cast<float>(texture.height);
  // Height follows the texture's aspect, or 0.67 of the width when the width is 0. With w 240, a
  // 1200×800 texture gives 160; an 800×1200 one gives 360, clamped to 200.
  float h = texture.width == 0 ? 0.67f * w : w / tw * th;
  h = std::clamp(h, 80.0f, 200.0f);
  PanelRow row(h);
  row.space(14.0f);
  ImRect r = row.cell(w, h);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(r.Min, r.Max, col::central_bg, 4.0f);
  if (texture.width == 0 || texture.height == 0) return;  // nothing to fit
  // Fits the whole image inside the box: for the portrait case, min(0.3, 0.167) gives a 133×200
  // image, centred.
  float scale = std::min(w / tw, h / th);
  ImVec2 size(tw * scale, th * scale);
  ImVec2 c((r.Min.x + r.Max.x) * 0.5f, (r.Min.y + r.Max.y) * 0.5f);
  dl->AddImage(texture_id(texture),
               ImVec2(c.x - size.x * 0.5f, c.y - size.y * 0.5f),
               ImVec2(c.x + size.x * 0.5f, c.y + size.y * 0.5f));
}

bool reset_develop_button(const AdjustParams& start, AdjustParams& working,
                          std::unordered_map<std::string, DevelopTexture>& develop_hi,
                          const std::string& path) {
  // Whether reset is offered depends on the parameters at the start of the frame, not on this
  // frame's slider edits.
  bool enabled = !develop_is_neutral(start);
  PanelRow row(26.0f);
  row.space(14.0f);
  ImRect r = row.button("##reset_develop", row.avail() - 14.0f, 26.0f);
  bool hovered = ImGui::IsItemHovered();
  bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left) && enabled;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(r.Min, r.Max, enabled && hovered ? col::hover : col::control, 5.0f);
  dl->AddRect(r.Min, r.Max, col::stroke, 5.0f, 0, 1.0f);
  ImU32 text = !enabled ? col::text_muted : hovered ? col::text : col::text_secondary;
  draw_text(dl, ImVec2((r.Min.x + r.Max.x) * 0.5f, (r.Min.y + r.Max.y) * 0.5f), text,
            "Réinitialiser", 12.0f, false, Anchor::Center);
  if (clicked) {
    // Clears the working copy and drops the photo's high-resolution develop texture; the caller
    // stores the cleared copy.
    working = AdjustParams{};
    develop_hi.erase(path);
  }
  return clicked;
}

void no_photo_placeholder() {
  PanelRow row(22.0f);
  row.space(14.0f);
  ImVec2 ts = text_size("—", size::text_body);
  ImRect r = row.cell(ts.x, ts.y);
  draw_text(ImGui::GetWindowDrawList(), r.Min, col::text_muted, "—", size::text_body);
}

void develop_section_body(AppState& app) {
  std::optional<std::string> photo = current_photo(app);
  if (!photo) {
    vspace(6.0f);
    no_photo_placeholder();
    vspace(6.0f);
    return;
  }
  const std::string path = *photo;
  AdjustParams w;
  if (auto it = app.develop.find(path); it != app.develop.end()) w = it->second;
  // A snapshot from before any slider ran; it is the reset button's start state and the baseline
  // for the final comparison.
  const AdjustParams s = w;

  bool changed = false;
  const auto& rows = develop_sliders();
  for (const DevelopGroup& g : develop_groups()) {
    group_subheading(g.title);
    // Each group covers indices first to first + count - 1 in develop_sliders(); PushID(i) keeps
    // every row's "##track" ID apart.
    for (size_t i = g.first; i < g.first + g.count; ++i) {
      ImGui::PushID(static_cast<int>(i));
      changed |= develop_slider_row(app, rows[i].label, w.*rows[i].field, rows[i].lo, rows[i].hi);
      ImGui::PopID();
    }
  }
  vspace(4.0f);

  if (app.view_mode == ViewMode::Grid && !develop_is_neutral(w)) {
    // When the low-resolution develop texture cannot be refreshed and no preview is cached, a
    // decode is requested.
    if (!refresh_develop_lo(app, path, w) && !app.preview_lru.contains(path)) request_decode(app, path);
    if (TextureHandle tex = develop_preview_texture(app, path)) {
      develop_preview(*tex);
      vspace(6.0f);
    }
  }
  // Its result is not needed: a reset makes w differ from s, which the check below catches.
  reset_develop_button(s, w, app.develop_hi, path);
  vspace(6.0f);

  // Equality treats two NaNs as the same value, so a NaN read from a sidecar
  // does not count as a change in every frame.
  if (changed || !(w == s)) store_develop_change(app, path, w);
}

}  // namespace vt
