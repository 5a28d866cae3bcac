// What the status bar names: the photo every action works on, wherever its
// selection comes from, and the shortcut hints with their keys.
#include <gtest/gtest.h>

#include "app/bar_texts.h"
#include "mainroad/fixture.h"

namespace vt {
namespace {

using test::photo;

// Each case starts from 20 shown photos and lets its setter change the state. It then checks the
// one-based position in the shown list and the name. The name is absent when no photo applies, and
// empty when the path is not valid text.
TEST(StatusBarPhoto, NamesThePhotoTheActionsWorkOn) {
  struct Case {
    const char* what;
    // These are captureless lambdas, so each one converts to this plain function pointer.
    void (*set)(AppState&);
    const char* position;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"no folder", [](AppState& app) { test::show_photos(app, 0); }, "0 / 0", std::nullopt},
      {"the displayed list's current photo", [](AppState& app) { app.current = 4; }, "5 / 20", "IMG_0004.JPG"},
      {"a burst open in the strip, its photo displayed",
       [](AppState& app) {
         app.current = 0;  // a grid click moved only the grid's highlight
         app.strip_burst = {photo(10), photo(11), photo(12)};
         // Index 2 of the burst is photo(12), which sits at index 12 of the shown list, so the
         // position reads 13 / 20.
         app.strip_index = 2;
       },
       "13 / 20", "IMG_0012.JPG"},
      {"strip index beyond the burst: its last photo",
       [](AppState& app) {
         app.strip_burst = {photo(10), photo(11)};
         // Index 7 is past the end of a two-photo burst, so its last photo, photo(11), is used
         // instead, giving 12 / 20.
         app.strip_index = 7;
       },
       "12 / 20", "IMG_0011.JPG"},
      {"a burst photo the grouping hides",
       [](AppState& app) {
         // The second path is not among the shown photos, so the position is 0 / 20, yet its name
         // is still given.
         app.strip_burst = {photo(3), "/shoot/IMG_0100.JPG"};
         app.strip_index = 1;
         app.current = 3;  // the burst's first photo, the one displayed
       },
       "0 / 20", "IMG_0100.JPG"},
      {"the compare view's selected pane",
       [](AppState& app) {
         app.strip_burst = {photo(10), photo(11)};
         // Compare mode takes precedence over the open burst: pane 1 holds photo(7), giving 8 /
         // 20.
         app.view_mode = ViewMode::Compare;
         app.compare_list = {photo(6), photo(7)};
         app.compare_selected = 1;
       },
       "8 / 20", "IMG_0007.JPG"},
      {"a name that is not valid text",
       [](AppState& app) {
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

TEST(StatusBarHints, EachActionAfterItsKey) {
  std::vector<std::string> texts;
  for (const ShortcutHint& hint : SHORTCUT_HINTS) texts.push_back(hint_text(hint));
  EXPECT_EQ(texts, (std::vector<std::string>{"R recadrer", "C comparer", "T tag", "X rejet",
                                             "⇧1-5 couleur", "1-5 notes", "Espace loupe", "← → nav"}));
}

}  // namespace
}  // namespace vt
