/*
 * Changes the current photo's record through one path, edit_current, which finds the photo, runs
 * the change, marks the record changed and refreshes the displayed list; stars and colour label
 * both go through it. Also turns the IPTC form's texts into trimmed data.
 */
#include "state/culling_edits.h"

#include <functional>
#include <string_view>

#include "state/app_state.h"
#include "state/displayed_list.h"
#include "state/current_photo.h"
#include "util/plain_text.h"
#include "state/record_change.h"

namespace vt {

void edit_current(AppState& app, const std::function<void(ImageMeta&)>& change) {
  const auto photo = current_photo(app);
  if (!photo) return;
  change(app.metas[*photo]);
  mark_record_changed(app);
  refresh_visible(app);
}

namespace {

std::string trimmed(std::string_view s) { return std::string(trim_white_space(s)); }

}  // namespace

void set_stars(AppState& app, uint8_t stars) {
  edit_current(app, [&](ImageMeta& m) { m.stars = stars; });
}

void set_color_label(AppState& app, uint8_t color) {
  edit_current(app, [&](ImageMeta& m) {
    // Choosing the label the photo already has clears it, so the same key toggles it on and off.
    if (m.color == color)
      m.color.reset();
    else
      m.color = color;
  });
}

IptcData iptc_from_form(const AppState& app) {
  IptcData i;
  i.creator = trimmed(app.iptc_creator);
  i.copyright = trimmed(app.iptc_copyright);
  i.headline = trimmed(app.iptc_headline);
  i.caption = trimmed(app.iptc_caption);
  i.city = trimmed(app.iptc_city);
  i.country = trimmed(app.iptc_country);
  std::string_view rest = app.iptc_keywords;
  // Splits at each comma, so " a, ,b " gives "a" and "b"; the piece after the last comma is kept
  // before the loop ends.
  for (;;) {
    const size_t comma = rest.find(',');
    const std::string_view piece = trim_white_space(rest.substr(0, comma));
    if (!piece.empty()) i.keywords.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return i;
}

}  // namespace vt
