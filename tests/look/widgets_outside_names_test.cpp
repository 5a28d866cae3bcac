// File and folder names that are not UTF-8 (Latin-1 names from older cameras,
// shares and archives) through whole frames of every view and window.
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "state/app_state.h"
#include "textures/texture.h"
#include "frame/update.h"
#include "look/widgets.h"
#include "support/headless_ui.h"
#include "support/filled_image.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace vt {
namespace {

using test::filled_image;

namespace fs = std::filesystem;

const std::string kLatin1 = "caf\xe9";  // "café" in Latin-1

class OutsideNames : public ::testing::Test {
 protected:
  void SetUp() override {
    test::make_headless_context({1400, 900});
    ASSERT_FALSE(root_.path().empty());
    folder_ = root_.file(kLatin1);
    fs::create_directories(folder_ + "/r\xe9pertoire");
    fs::create_directories(folder_ + "/ok");
    for (const std::string& name : {kLatin1 + ".jpg", std::string("b.jpg")})
      std::ofstream(folder_ + "/" + name) << "not a photo";
  }
  void TearDown() override {
    // Decodes the frames started end before the state they report to goes.
    EXPECT_TRUE(test::wait_until([&] {
      frame();
      return app_.pending_previews.empty();
    })) << "a preview never arrived";
    ImGui::DestroyContext();
  }

  void frame() {
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    update(app_);
    ImGui::Render();
    flush_texture_deletes();
  }

  // Two photos, the first one with the Latin-1 name, rated, tagged, with EXIF,
  // thumbnails and a preview, current; the folder itself has a Latin-1 name.
  void show_folder() {
    const std::string bad = folder_ + "/" + kLatin1 + ".jpg", good = folder_ + "/b.jpg";
    app_.folder = folder_;
    app_.files = {bad, good};
    app_.visible = app_.files;
    app_.current = 0;
    app_.metas[bad].stars = 3;
    app_.metas[bad].tagged = true;
    ExifSummary exif;
    exif.camera = "X-T5";
    exif.iso = 200;
    exif.width = 300;
    exif.height = 200;
    app_.exif[bad] = exif;
    for (const std::string& p : app_.files) app_.thumb_textures[p] = upload_texture(filled_image(96, 64, 120), p);
    app_.preview_lru.insert(bad, upload_texture(filled_image(300, 200, 120), "preview::" + bad));
    app_.compare_list = app_.files;
    app_.folder_browser_dir = folder_;
  }

  AppState app_;
  test::TempDir root_;
  std::string folder_;
};

// Each view, with the burst strip and the folder browser open, draws every
// place a name appears: captions, status bar, information box, strip, compare
// captions, breadcrumb, metadata rows and the browser's rows.
TEST_F(OutsideNames, EveryViewDrawsThem) {
  show_folder();
  for (ViewMode mode : {ViewMode::Grid, ViewMode::Loupe, ViewMode::Compare}) {
    for (bool burst : {false, true}) {
      SCOPED_TRACE(static_cast<int>(mode) * 2 + burst);
      app_.view_mode = mode;
      if (burst) app_.strip_burst = app_.files;
      else app_.strip_burst.reset();
      for (int i = 0; i < 3; ++i) frame();
      EXPECT_EQ(app_.folder_browser_dir, std::optional<std::string>(folder_));
    }
  }
  // A caption template whose variables find no text in the name.
  app_.thumb_label_template = "{filename}.{ext} {seq}";
  app_.view_mode = ViewMode::Grid;
  frame();
  // The second photo current: the Latin-1 one only in the grid and strip.
  app_.current = 1;
  frame();
  EXPECT_EQ(app_.current, std::optional<size_t>(1));
}

// The text helpers take an empty view whatever its data pointer, like "".
TEST_F(OutsideNames, EmptyViewsMeasureAndDrawLikeTheEmptyText) {
  ImGui::NewFrame();
  ImGui::Begin("##t");
  const ImVec2 none = text_size(std::string_view(), 11.5f), empty = text_size("", 11.5f);
  EXPECT_EQ(none.x, 0.0f);
  EXPECT_EQ(none.y, empty.y);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const int before = dl->VtxBuffer.Size;
  draw_text(dl, ImVec2(10, 10), col::text, std::string_view(), 12.5f, false, Anchor::Center);
  EXPECT_EQ(dl->VtxBuffer.Size, before);
  label(std::string_view(), 12.5f, col::text);
  show_tooltip(std::string_view());
  EXPECT_EQ(chip_width(std::string_view(), false, false), 20.0f);
  chip_button(std::string_view(), false, true);
  ImGui::End();
  ImGui::Render();
}

}  // namespace
}  // namespace vt
