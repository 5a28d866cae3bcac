/*
 * Draws the right panel as a fixed series of collapsible sections listed in kSections. Each
 * section's body is called only when its header is open. The metadata body here reads the current
 * photo's cached EXIF summary and asks for its file size, then draws the label/value rows from
 * metadata_rows.
 */
#include <optional>

#include "state/app_state.h"
#include "state/current_photo.h"
#include "look/style.h"
#include "look/widgets.h"
#include "panels/ai_section.h"
#include "panels/develop_sliders.h"
#include "panels/evaluation.h"
#include "panels/histogram_view.h"
#include "panels/iptc_section.h"
#include "panels/metadata_rows.h"
#include "look/sections.h"

namespace vt {

namespace {

void metadata_section_body(AppState& app) {
  std::optional<std::string> path = current_photo(app);
  std::optional<ExifSummary> exif;
  std::optional<uint64_t> size;
  if (path) {
    // The summary is copied out of app.exif, so the rows do not depend on that map staying
    // unchanged.
    if (auto it = app.exif.find(*path); it != app.exif.end()) exif = it->second;
    size = file_size_of(*path);  // asked every frame: the file may change under us
  }
  vspace(4.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The pointers refer to the local optionals, which live for the whole loop.
  for (const MetadataRow& row : metadata_rows(exif ? &*exif : nullptr, size, path ? &*path : nullptr)) {
    ImVec2 p = ImGui::GetCursorScreenPos();
    float w = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    // Dummy takes up the 22 px row so the cursor moves down. The texts and the line are drawn at
    // absolute positions inside that row, with values starting 104 px in.
    ImGui::Dummy(ImVec2(w, 22.0f));
    float cy = p.y + 11.0f;
    draw_text(dl, ImVec2(p.x + 14.0f, cy), col::text_muted, row.label, size::text_detail, false,
              Anchor::LeftCenter);
    draw_text(dl, ImVec2(p.x + 104.0f, cy), col::text, row.value, size::text_button, true, Anchor::LeftCenter);
    hline(dl, p.x + 14.0f, p.x + w - 14.0f, p.y + 21.0f, col::dim_stroke);
  }
  vspace(4.0f);
}

struct Section {
  const char* id;
  const char* title;
  void (*body)(AppState&);  // null: the body is drawn elsewhere later
};

// The array order is the order in which the sections appear, top to bottom.
constexpr Section kSections[] = {
    {"histogramme", "HISTOGRAMME", histogram_section_body},
    {"ia_locale", "IA LOCALE", ai_section},
    {"ajustements", "AJUSTEMENTS", develop_section_body},
    {"evaluation", "ÉVALUATION", evaluation_section_body},
    {"iptc", "IPTC (LOT)", iptc_section_body},
    {"metadonnees", "MÉTADONNÉES", metadata_section_body},
};

void right_panel(AppState& app) {
  for (const Section& s : kSections) {
    if (!section_header(app, s.id, s.title)) continue;
    vspace(4.0f);
    // A null body would leave only the header and spacing; every listed section has a body.
    if (s.body) s.body(app);
    vspace(8.0f);
  }
}

}  // namespace

void right_panel_frame(AppState& app) {
  ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  // The divider is drawn on the outer window along its left edge, and the sections are drawn in a
  // child filling the content region.
  vline(ImGui::GetWindowDrawList(), pos.x, pos.y, pos.y + size.y, col::stroke);
  ImGui::BeginChild("##right_panel", ImGui::GetContentRegionAvail(), false);
  right_panel(app);
  ImGui::EndChild();
}

}  // namespace vt
