#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include "frame/keys.h"
#include "frame/key_capture.h"
#include "support/app_fixture.h"
#include "support/headless_ui.h"

namespace vt {
namespace {

using test::photo;
using test::show_photos;

// One frame holding these keys applied to the state, as the keyboard step does.
void frame(AppState& app, std::initializer_list<int> keys, int mods = 0) {
  KeyFrame f;
  for (int k : keys) {
    f.pressed.set(static_cast<size_t>(k));
    f.shifted.set(static_cast<size_t>(k), (mods & GLFW_MOD_SHIFT) != 0);
  }
  for (const KeyAction& a : build_key_queue(f, app.view_mode, app.thumb_size))
    apply_key_action(app, a);
}

TEST(Keys, MoveThenConfirmInOneFrameOpensTheLoupeOnTheNewPhoto) {
  AppState app;
  show_photos(app, 10);
  frame(app, {GLFW_KEY_ENTER, GLFW_KEY_RIGHT});
  EXPECT_EQ(app.current, 1u);
  EXPECT_EQ(app.view_mode, ViewMode::Loupe);
}

TEST(Keys, GridRowStepWrapsAndLoupeIgnoresUpDown) {
  AppState app;
  show_photos(app, 10);
  app.current = 8;
  frame(app, {GLFW_KEY_DOWN});
  EXPECT_EQ(app.current, 4u);
  app.current = 2;
  frame(app, {GLFW_KEY_UP});
  EXPECT_EQ(app.current, 6u);
  app.view_mode = ViewMode::Loupe;
  frame(app, {GLFW_KEY_UP});
  frame(app, {GLFW_KEY_DOWN});
  EXPECT_EQ(app.current, 6u);
}

TEST(Keys, ConfirmAndBackSwitchViews) {
  AppState app;  // nothing displayed: Enter still opens the loupe
  frame(app, {GLFW_KEY_SPACE});
  EXPECT_EQ(app.view_mode, ViewMode::Loupe);
  app.strip_burst = std::vector<std::string>{photo(0), photo(1)};
  frame(app, {GLFW_KEY_ENTER});
  EXPECT_EQ(app.view_mode, ViewMode::Grid);
  EXPECT_FALSE(app.strip_burst.has_value());
  frame(app, {GLFW_KEY_ESCAPE});  // nothing in the grid
  EXPECT_EQ(app.view_mode, ViewMode::Grid);
  app.view_mode = ViewMode::Loupe;
  app.strip_burst = std::vector<std::string>{photo(0), photo(1)};
  frame(app, {GLFW_KEY_ESCAPE});
  EXPECT_EQ(app.view_mode, ViewMode::Grid);
  EXPECT_FALSE(app.strip_burst.has_value());
}

TEST(Keys, GAndLAreTheViewTabs) {
  AppState app;
  show_photos(app, 3);
  frame(app, {GLFW_KEY_L});
  EXPECT_EQ(app.view_mode, ViewMode::Loupe);
  frame(app, {GLFW_KEY_L});  // already there
  EXPECT_EQ(app.view_mode, ViewMode::Loupe);
  app.strip_burst = std::vector<std::string>{photo(0), photo(1)};
  frame(app, {GLFW_KEY_G});  // like the tab: the burst strip closes
  EXPECT_EQ(app.view_mode, ViewMode::Grid);
  EXPECT_FALSE(app.strip_burst.has_value());
  app.view_mode = ViewMode::Compare;
  frame(app, {GLFW_KEY_L});
  EXPECT_EQ(app.view_mode, ViewMode::Loupe);
  EXPECT_EQ(app.current, 0u);  // neither key moves the selection
}

TEST(Keys, CropToolStartsAtZoomOneCommitsAndCancels) {
  AppState app;
  app.view_mode = ViewMode::Loupe;
  frame(app, {GLFW_KEY_R});  // no current photo: nothing
  EXPECT_FALSE(app.crop_mode);
  show_photos(app, 3);
  app.view_mode = ViewMode::Grid;
  frame(app, {GLFW_KEY_R});  // nothing outside the loupe
  EXPECT_FALSE(app.crop_mode);
  app.view_mode = ViewMode::Loupe;
  app.zoom = 4.0f;
  app.pan_x = 12.0f;
  const CropRect earlier{0.1f, 0.1f, 0.9f, 0.9f};
  app.crops[photo(0)] = earlier;
  frame(app, {GLFW_KEY_R});
  EXPECT_TRUE(app.crop_mode);
  EXPECT_EQ(app.zoom, 1.0f);
  EXPECT_EQ(app.pan_x, 0.0f);
  EXPECT_FLOAT_EQ(app.crop_edit.left, 0.1f);
  EXPECT_FALSE(app.crop_aspect.has_value());
  app.crop_edit = CropRect{0.2f, 0.2f, 0.8f, 0.8f};
  frame(app, {GLFW_KEY_ESCAPE});  // leaves the tool, keeps the earlier crop
  EXPECT_FALSE(app.crop_mode);
  EXPECT_EQ(app.crop_handle, 255);
  EXPECT_FLOAT_EQ(app.crops.at(photo(0)).left, 0.1f);
  EXPECT_EQ(app.view_mode, ViewMode::Loupe);
  frame(app, {GLFW_KEY_R});
  app.crop_edit = CropRect{0.2f, 0.2f, 0.8f, 0.8f};
  frame(app, {GLFW_KEY_ENTER});  // stores it
  EXPECT_FALSE(app.crop_mode);
  EXPECT_FLOAT_EQ(app.crops.at(photo(0)).left, 0.2f);
  EXPECT_EQ(app.view_mode, ViewMode::Loupe);
}

TEST(Keys, DigitsRateAndShiftDigitsLabel) {
  AppState app;
  show_photos(app, 2);
  frame(app, {GLFW_KEY_4});
  EXPECT_EQ(app.metas.at(photo(0)).stars, 4);
  frame(app, {GLFW_KEY_0});
  EXPECT_EQ(app.metas.at(photo(0)).stars, 0);
  frame(app, {GLFW_KEY_3}, GLFW_MOD_SHIFT);
  EXPECT_EQ(app.metas.at(photo(0)).color, 3);
  EXPECT_EQ(app.metas.at(photo(0)).stars, 0);
  frame(app, {GLFW_KEY_3}, GLFW_MOD_SHIFT);
  EXPECT_FALSE(app.metas.at(photo(0)).color.has_value());
}

TEST(Keys, F2OpensRenameAndLeavesItOpen) {
  AppState app;
  frame(app, {GLFW_KEY_F2});
  EXPECT_TRUE(app.rename_open);
  frame(app, {GLFW_KEY_F2});
  EXPECT_TRUE(app.rename_open);
}

// Presses typed faster than the frames run: every one is recorded before the
// first keyboard step, then steps run until none waits.
class TypedKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    test::make_headless_context(ImVec2(1400, 900), false);
    waiting_key_presses().clear();
  }
  void TearDown() override {
    waiting_key_presses().clear();
    ImGui::DestroyContext();
  }
  struct Press {
    int key;
    int mods = 0;
  };
  // Returns how many frames it took; each but the last leaves presses waiting.
  int type(AppState& app, std::initializer_list<Press> presses) {
    for (const Press& p : presses) {
      record_key_event(waiting_key_presses(), p.key, GLFW_PRESS, p.mods);
      record_key_event(waiting_key_presses(), p.key, GLFW_RELEASE, p.mods);
    }
    int frames = 0;
    while (key_presses_waiting() && frames < 100) {
      handle_keys(app);
      ++frames;
    }
    return frames;
  }
  static std::optional<uint8_t> stars(const AppState& app, size_t i) {
    auto it = app.metas.find(photo(i));
    if (it == app.metas.end() || it->second.stars == 0) return std::nullopt;
    return it->second.stars;
  }
};

TEST_F(TypedKeys, RatingsLandOnThePhotoTheyWereTypedFor) {
  AppState app;
  show_photos(app, 10);
  EXPECT_EQ(type(app, {{GLFW_KEY_3}, {GLFW_KEY_RIGHT}, {GLFW_KEY_4}, {GLFW_KEY_RIGHT}, {GLFW_KEY_5}}),
            3);
  EXPECT_EQ(stars(app, 0), 3);
  EXPECT_EQ(stars(app, 1), 4);
  EXPECT_EQ(stars(app, 2), 5);
  EXPECT_EQ(app.current, 2u);
  // Ten "digit, right" pairs in one burst: ten photos rated, none skipped.
  show_photos(app, 12);
  app.metas.clear();
  for (int i = 0; i < 10; ++i) {
    record_key_event(waiting_key_presses(), GLFW_KEY_1 + i % 5, GLFW_PRESS, 0);
    record_key_event(waiting_key_presses(), GLFW_KEY_RIGHT, GLFW_PRESS, 0);
  }
  EXPECT_EQ(type(app, {}), 11);  // the first digit alone, then "right, digit" pairs
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(stars(app, i), 1 + i % 5) << i;
  EXPECT_EQ(stars(app, 10), std::nullopt);
  EXPECT_EQ(app.current, 10u);
}

TEST_F(TypedKeys, MovesAreNeverMergedNorReordered) {
  AppState app;
  show_photos(app, 10);
  EXPECT_EQ(type(app, {{GLFW_KEY_RIGHT}, {GLFW_KEY_3}}), 1);  // the table's order: one frame
  EXPECT_EQ(app.current, 1u);
  EXPECT_EQ(stars(app, 1), 3);
  EXPECT_EQ(stars(app, 0), std::nullopt);
  EXPECT_EQ(type(app, {{GLFW_KEY_RIGHT}, {GLFW_KEY_RIGHT}, {GLFW_KEY_RIGHT}}), 3);
  EXPECT_EQ(app.current, 4u);
  // Enter and Space together open the loupe once rather than open and close it.
  EXPECT_EQ(type(app, {{GLFW_KEY_ENTER}, {GLFW_KEY_SPACE}}), 1);
  EXPECT_EQ(app.view_mode, ViewMode::Loupe);
  // Enter twice from the loupe: closed, then opened again, in two frames.
  EXPECT_EQ(type(app, {{GLFW_KEY_ENTER}, {GLFW_KEY_ENTER}}), 2);
  EXPECT_EQ(app.view_mode, ViewMode::Loupe);
}

TEST_F(TypedKeys, ShiftBelongsToItsOwnPress) {
  AppState app;
  show_photos(app, 3);
  EXPECT_EQ(type(app, {{GLFW_KEY_2, GLFW_MOD_SHIFT}, {GLFW_KEY_4}}), 1);
  EXPECT_EQ(app.metas.at(photo(0)).color, 2);
  EXPECT_EQ(stars(app, 0), 4);
  // A digit typed before the Shift press keeps rating.
  EXPECT_EQ(type(app, {{GLFW_KEY_1}, {GLFW_KEY_1, GLFW_MOD_SHIFT}}), 2);
  EXPECT_EQ(stars(app, 0), 1);
  EXPECT_EQ(app.metas.at(photo(0)).color, 1);
}

TEST_F(TypedKeys, WhatATextFieldOrTheFolderBrowserTakesIsDropped) {
  struct Case {
    const char* what;
    void (*take)(AppState&, bool);  // holds the keyboard, or lets it go
  };
  const Case cases[] = {
      {"a text field", [](AppState&, bool on) { ImGui::GetIO().WantTextInput = on; }},
      {"the folder browser",
       [](AppState& app, bool on) {
         if (on) app.folder_browser_dir = "/home";
         else app.folder_browser_dir.reset();
       }},
  };
  for (const Case& c : cases) {
    AppState app;
    show_photos(app, 3);
    record_key_event(waiting_key_presses(), GLFW_KEY_3, GLFW_PRESS, 0);
    record_key_event(waiting_key_presses(), GLFW_KEY_RIGHT, GLFW_PRESS, 0);
    c.take(app, true);
    handle_keys(app);
    EXPECT_FALSE(key_presses_waiting()) << c.what;  // not applied once it lets go either
    c.take(app, false);
    handle_keys(app);
    EXPECT_EQ(app.current, 0u) << c.what;
    EXPECT_EQ(stars(app, 0), std::nullopt) << c.what;
    // Keys typed after it let go act.
    EXPECT_EQ(type(app, {{GLFW_KEY_3}}), 1) << c.what;
    EXPECT_EQ(stars(app, 0), 3) << c.what;
  }
}

TEST(LoupePrefetch, NeighboursOnlyOnceThePreviewIsCached) {
  AppState app;
  show_photos(app, 5);
  app.view_mode = ViewMode::Grid;
  loupe_prefetch(app);
  EXPECT_TRUE(app.pending_previews.empty());
  app.view_mode = ViewMode::Loupe;
  loupe_prefetch(app);
  EXPECT_EQ(app.pending_previews, (std::unordered_set<std::string>{photo(0)}));
  EXPECT_EQ(app.pending_exif, (std::unordered_set<std::string>{photo(0)}));
  app.pending_previews.clear();
  app.preview_lru.insert(photo(0), upload_texture(*test::tiny_image(), "preview::" + photo(0)));
  loupe_prefetch(app);  // positions 1 and 2 only: no wrapping before the first photo
  EXPECT_EQ(app.pending_previews, (std::unordered_set<std::string>{photo(1), photo(2)}));
  EXPECT_EQ(app.pending_exif, (std::unordered_set<std::string>{photo(0), photo(1), photo(2)}));
}

TEST(LoupePrefetch, FollowsTheBurstOpenInTheStrip) {
  AppState app;
  show_photos(app, 5);
  app.view_mode = ViewMode::Loupe;
  app.strip_burst = std::vector<std::string>{photo(3), photo(4)};
  app.strip_index = 1;
  loupe_prefetch(app);
  EXPECT_EQ(app.pending_previews, (std::unordered_set<std::string>{photo(4)}));
  app.pending_previews.clear();
  app.strip_index = 7;  // beyond the burst: nothing is asked for
  loupe_prefetch(app);
  EXPECT_TRUE(app.pending_previews.empty());
}

}  // namespace
}  // namespace vt
