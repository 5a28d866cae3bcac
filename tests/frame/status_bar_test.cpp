// What the status bar names: the photo every action works on, wherever its
// selection comes from, and the shortcut hints with their keys.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "frame/bar_texts.h"
#include "look/style.h"
#include "support/app_fixture.h"
#include "support/ui_harness.h"
#include "frame/status_bar.h"

namespace vt {
namespace {

using test::photo;

// Each case starts from a fresh state showing 20 photos, applies its change, and checks the
// "position / total" text and the name; the position counts from 1 in the displayed list.
TEST(StatusBarPhoto, NamesThePhotoTheActionsWorkOn) {
  struct Case {
    const char* what;
    void (*set)(AppState&);
    const char* position;
    // No value when there is no photo to name; an empty string when a photo exists but its name
    // cannot be shown.
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"no folder", [](AppState& app) { test::show_photos(app, 0); }, "0 / 0", std::nullopt},
      {"the displayed list's current photo", [](AppState& app) { app.current = 4; }, "5 / 20", "IMG_0004.JPG"},
      {"a burst open in the strip, its photo displayed",
       [](AppState& app) {
         // The strip's photo wins over the grid's current index: photo(12) is the 13th of 20,
         // hence "13 / 20".
         app.current = 0;  // a grid click moved only the grid's highlight
         app.strip_burst = {photo(10), photo(11), photo(12)};
         app.strip_index = 2;
       },
       "13 / 20", "IMG_0012.JPG"},
      {"strip index beyond the burst: its last photo",
       [](AppState& app) {
         app.strip_burst = {photo(10), photo(11)};
         // Index 7 in a two-photo burst falls back to its last photo, photo(11), giving "12 / 20".
         app.strip_index = 7;
       },
       "12 / 20", "IMG_0011.JPG"},
      {"a burst photo the grouping hides",
       [](AppState& app) {
         // The second burst photo is not in the displayed list, so the position comes from current
         // (3, shown as "4 / 20") while the name is still the burst photo's.
         app.strip_burst = {photo(3), "/shoot/IMG_0100.JPG"};
         app.strip_index = 1;
         app.current = 3;  // the burst's first photo, the one displayed
       },
       "4 / 20", "IMG_0100.JPG"},
      {"the compare view's selected pane",
       [](AppState& app) {
         app.strip_burst = {photo(10), photo(11)};
         // In compare view the selected pane wins over the open burst: photo(7) gives "8 / 20".
         app.view_mode = ViewMode::Compare;
         app.compare_list = {photo(6), photo(7)};
         app.compare_selected = 1;
       },
       "8 / 20", "IMG_0007.JPG"},
      {"a name that is not valid text",
       [](AppState& app) {
         // Per this case's description, this name is not valid text, and the expected result is an
         // empty name rather than no name.
         app.visible[2] = "/shoot/caf\xe9.jpg";
         app.current = 2;
       },
       "3 / 20", ""},
      {"a current index out of range", [](AppState& app) { app.current = 20; }, "0 / 20", std::nullopt},
  };
  for (const Case& c : cases) {
    AppState app;
    test::show_photos(app, 20);
    c.set(app);
    EXPECT_EQ(position_text(app), c.position) << c.what;
    EXPECT_EQ(current_name_text(app), c.name) << c.what;
  }
}

// hint_text puts each hint's key before its action word, and the texts follow the order of
// SHORTCUT_HINTS.
TEST(StatusBarHints, EachActionAfterItsKey) {
  std::vector<std::string> texts;
  for (const ShortcutHint& hint : SHORTCUT_HINTS) texts.push_back(hint_text(hint));
  EXPECT_EQ(texts, (std::vector<std::string>{"R recadrer", "C comparer", "T tag", "X rejet",
                                             "⇧1-5 couleur", "1-5 notes", "Espace loupe", "← → nav"}));
}

// The corners the bar painted in one colour, from x = `from` on: their
// leftmost and rightmost x.
struct Span {
  // Starting at the extremes lets the first matching vertex set both bounds.
  float left = std::numeric_limits<float>::max();
  float right = std::numeric_limits<float>::lowest();
};
Span span_of(const std::vector<ImDrawVert>& verts, ImU32 colour, float from = 0.0f) {
  Span s;
  for (const ImDrawVert& v : verts)
    if (v.col == colour && v.pos.x >= from) {
      s.left = std::min(s.left, v.pos.x);
      s.right = std::max(s.right, v.pos.x);
    }
  return s;
}

// The status bar drawn by `ui`: 1500 photos, 300 without a
// thumbnail, optionally a move at 300 of 1000; no current photo, so the only
// secondary text is a pill's.
std::vector<ImDrawVert> bar_vertices(test::UiHarness& ui, bool thumbs, bool job) {
  AppState app;
  test::show_photos(app, 1500);
  // With no current photo, only the pill's label uses the secondary text colour, so span_of can
  // find the pill text by colour alone.
  app.current.reset();
  // 300 of 1500 missing, so the pill reads 1200 / 1500.
  if (thumbs) app.thumbs_missing = 300;
  // The receiver moves into the job while the sender stays in scope until the bar has been drawn.
  auto [tx, rx] = channel<JobProgress>();
  if (job) {
    app.job = RunningJob{std::move(rx), nullptr, TransferMode::Move};
    app.job_done = 300;
    app.job_total = 1000;
  }
  std::vector<ImDrawVert> verts;
  ui.frame(
      [&] {
        bottom_panel(app);
        // The vertices are copied inside the frame callback, while the bar's window is the current
        // one.
        const ImDrawList* dl = ImGui::GetWindowDrawList();
        verts.assign(dl->VtxBuffer.begin(), dl->VtxBuffer.end());
      },
      ImVec2(-1.0f, -1.0f), false);
  return verts;
}

TEST(StatusBarLayout, PillTextClearOfItsTrack) {
  test::UiHarness ui(1400.0f, 28.0f);
  for (const auto [thumbs, job] : {std::pair{true, false}, std::pair{false, true}}) {
    const std::vector<ImDrawVert> verts = bar_vertices(ui, thumbs, job);
    const Span text = span_of(verts, col::text_secondary);
    const Span track = span_of(verts, col::hover);
    ASSERT_LT(text.right, text.left + 1000.0f) << "no pill text drawn";
    // The text must end at least 9 px before the track starts.
    EXPECT_LE(text.right + 9.0f, track.left) << (thumbs ? "Miniatures 1200 / 1500" : "Déplacement 300 / 1000");
  }
}

TEST(StatusBarLayout, HintsGiveWayToThePillsInANarrowWindow) {
  // At 900 px the hints must still start right of the pills and fit inside the window.
  for (const float width : {1400.0f, 900.0f}) {
    test::UiHarness ui(width, 28.0f);
    const std::vector<ImDrawVert> verts = bar_vertices(ui, true, true);
    const Span pills = span_of(verts, col::control);
    // Starting at x = 100 skips the position label, which is drawn in the same muted colour.
    const Span hints = span_of(verts, col::text_muted, 100.0f);  // right of the position label
    EXPECT_GE(hints.left, pills.right + 6.0f) << width;
    EXPECT_LE(hints.right, width) << width;
  }
}

}  // namespace
}  // namespace vt
