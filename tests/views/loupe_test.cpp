// Whole frames of the loupe, compare view and strip in a headless toolkit
// context (draw lists are built, nothing is rasterised), checked on AppState.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>

#include "state/app_state.h"
#include "textures/texture.h"
#include "views/compare.h"
#include "views/loupe.h"
#include "views/loupe_overlays.h"
#include "views/strip.h"
#include "support/headless_ui.h"
#include "support/filled_image.h"

namespace vt {
namespace {

using test::filled_image;

class ViewFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    test::make_headless_context({1400, 900}, false);
  }
  void TearDown() override { ImGui::DestroyContext(); }

  // One frame with `body` inside a borderless window at `pos` of `size`.
  void frame(ImVec2 pos, ImVec2 size, const std::function<void()>& body) {
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::Begin("##panel", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse);
    body();
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::Render();
    ImGui::GetIO().MouseWheel = 0.0f;
  }
  void loupe_frame(AppState& app) { frame({0, 0}, {1000, 800}, [&] { loupe_view(app); }); }

  // Every vertex the last frame drew in the panel, with its clip rectangle.
  struct DrawnVertex {
    ImVec2 pos;
    ImU32 col;
    ImVec4 clip;
    bool glyph;  // textured from the font atlas, not the white pixel
  };
  static std::vector<DrawnVertex> drawn_vertices() {
    const ImDrawList* dl = ImGui::FindWindowByName("##panel")->DrawList;
    std::vector<DrawnVertex> out;
    for (const ImDrawCmd& cmd : dl->CmdBuffer)
      for (unsigned i = 0; i < cmd.ElemCount; ++i) {
        const ImDrawVert& v = dl->VtxBuffer[cmd.VtxOffset + dl->IdxBuffer[cmd.IdxOffset + i]];
        const ImVec2 white = ImGui::GetDrawListSharedData()->TexUvWhitePixel;
        out.push_back({v.pos, v.col, cmd.ClipRect, v.uv.x != white.x || v.uv.y != white.y});
      }
    return out;
  }

  // A displayed list of two photos whose first has a 2400 × 1600 preview.
  void two_photos(AppState& app) {
    app.visible = {"/f/a.jpg", "/f/b.jpg"};
    app.files = app.visible;
    app.current = 0;
    app.preview_lru.insert("/f/a.jpg", upload_texture(filled_image(2400, 1600, 200), "preview::/f/a.jpg"));
    app.exif["/f/a.jpg"] = ExifSummary{};
  }
};

TEST_F(ViewFrames, LoupeResetsZoomAndPanForAnotherPhoto) {
  AppState app;
  two_photos(app);
  app.loupe_path = "/f/b.jpg";
  app.zoom = 3;
  app.pan_x = 50;
  loupe_frame(app);
  EXPECT_EQ(app.loupe_path, std::optional<std::string>("/f/a.jpg"));
  EXPECT_EQ(app.zoom, 1.0f);
  EXPECT_EQ(app.pan_x, 0.0f);
}

TEST_F(ViewFrames, LoupeKeepsZoomForTheSamePhotoAndClampsThePan) {
  AppState app;
  two_photos(app);
  app.loupe_path = "/f/a.jpg";
  app.zoom = 2;
  app.pan_x = 10000;
  app.pan_y = -40;
  loupe_frame(app);
  // 2400 × 1600 fitted to 1000 × 800 is 1000 × 666.7; at zoom 2, 2000 × 1333.3:
  // the pan may reach ±500 across and ±266.7 down.
  EXPECT_EQ(app.zoom, 2.0f);
  EXPECT_NEAR(app.pan_x, 500.0f, 1e-3);
  EXPECT_NEAR(app.pan_y, -40.0f, 1e-3);
}

TEST_F(ViewFrames, LoupeWheelZoomsExceptInCropMode) {
  AppState app;
  two_photos(app);
  app.loupe_path = "/f/a.jpg";
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = {500, 400};  // the view centre
  loupe_frame(app);
  io.MouseWheel = 2.0f;  // two notches: 100 points, e^0.5
  loupe_frame(app);
  EXPECT_NEAR(app.zoom, 1.6487213f, 1e-5);
  app.crop_mode = true;
  io.MouseWheel = 2.0f;
  loupe_frame(app);
  EXPECT_NEAR(app.zoom, 1.6487213f, 1e-5);
}

TEST_F(ViewFrames, LoupeWithoutRoomOrPhotoDrawsNothing) {
  AppState app;
  two_photos(app);
  app.loupe_path = "/f/a.jpg";
  app.zoom = 2;
  // The cursor already past the bottom of the window: no room is left.
  frame({0, 0}, {1000, 800}, [&] {
    ImGui::SetCursorPos({0, 900});
    loupe_view(app);
  });
  EXPECT_EQ(app.zoom, 2.0f);
  AppState empty;
  loupe_frame(empty);
  EXPECT_FALSE(empty.loupe_path);
}

TEST_F(ViewFrames, CompareWheelZoomsWithoutMovingThePan) {
  AppState app;
  two_photos(app);
  app.view_mode = ViewMode::Compare;
  app.compare_list = app.visible;
  app.pan_x = 7;
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = {300, 300};
  frame({0, 0}, {1000, 800}, [&] { compare_view(app); });
  io.MouseWheel = 1.0f;
  frame({0, 0}, {1000, 800}, [&] { compare_view(app); });
  EXPECT_NEAR(app.zoom, 1.2840254f, 1e-5);  // e^0.25
  EXPECT_EQ(app.pan_x, 7.0f);
  EXPECT_EQ(app.view_mode, ViewMode::Compare);
}

TEST_F(ViewFrames, CompareCaptionsAreClippedToTheirPanes) {
  AppState app;
  for (int i = 1; i <= 4; ++i)
    app.compare_list.push_back("/f/Mariage_Dupont_Martin_2024-11-16_001" + std::to_string(i) + ".jpg");
  app.compare_panes = 4;
  app.view_mode = ViewMode::Compare;
  app.metas[app.compare_list[0]].stars = 4;
  // 320 wide: panes of (320 − 3 · 8) / 4 = 74 at x = 82 · i, the captions below y 370.
  frame({0, 0}, {320, 400}, [&] { compare_view(app); });
  size_t caption_vertices = 0;
  for (const DrawnVertex& v : drawn_vertices()) {
    // Glyphs of the caption strip, not the outlines around it.
    if (!v.glyph || v.pos.y <= 374.0f || v.pos.y >= 396.0f) continue;
    ++caption_vertices;
    const float pane_left = 82.0f * std::floor(v.clip.x / 82.0f);
    EXPECT_GE(v.clip.x, pane_left) << v.pos.x;
    EXPECT_LE(v.clip.z, pane_left + 74.0f) << v.pos.x;
  }
  EXPECT_GT(caption_vertices, 0u);
}

TEST_F(ViewFrames, CropModeLeavesTheTopOfTheLoupeToTheCropTool) {
  AppState app;
  two_photos(app);
  // The information box and the toggles are the loupe's only black-at-140
  // boxes above the picture (its shadow starts 20 below its top, at 86.7).
  auto boxes_at_the_top = [] {
    size_t n = 0;
    for (const DrawnVertex& v : drawn_vertices())
      if (v.col == IM_COL32(0, 0, 0, 140) && v.pos.y < 60.0f) ++n;
    return n;
  };
  loupe_frame(app);
  EXPECT_GT(boxes_at_the_top(), 0u);
  app.crop_mode = true;
  loupe_frame(app);
  EXPECT_EQ(boxes_at_the_top(), 0u);
  // The toggles take no click either.
  ImGuiIO& io = ImGui::GetIO();
  const RectF flou = loupe_tool_rect({0, 0, 1000, 800}, 0);
  io.MousePos = {flou.x0 + 20, flou.y0 + 10};
  io.MouseDown[0] = true;
  loupe_frame(app);
  io.MouseDown[0] = false;
  loupe_frame(app);
  EXPECT_FALSE(app.loupe_blur);
}

TEST_F(ViewFrames, StripClickInBurstModeFollowsTheDisplayedList) {
  AppState app;
  app.visible = {"/f/b0.jpg", "/f/z.jpg"};  // grouping hides b1 and b2
  app.current = 1;
  app.strip_burst = std::vector<std::string>{"/f/b0.jpg", "/f/b1.jpg", "/f/b2.jpg"};
  app.strip_index = 0;
  ImGuiIO& io = ImGui::GetIO();
  const auto strip = [&] { frame({0, 748}, {1400, 124}, [&] { bottom_strip(app); }); };
  auto click = [&](float x) {
    io.MousePos = {x, 748 + 28 + 48};
    strip();
    io.MouseDown[0] = true;
    strip();
    io.MouseDown[0] = false;
    strip();
  };
  click(14 + 2 * 118 + 56);  // the third cell
  EXPECT_EQ(app.strip_index, 2u);
  EXPECT_EQ(app.current, 1u);  // b2 is not displayed: the grid index stays
  click(14 + 56);  // the first cell, which is displayed
  EXPECT_EQ(app.strip_index, 0u);
  EXPECT_EQ(app.current, 0u);
  EXPECT_EQ(app.view_mode, ViewMode::Grid);
}

TEST_F(ViewFrames, StripShowsDevelopSettingsThroughTheQuickDevelop) {
  AppState app;
  app.visible = {"/f/a.jpg", "/f/b.jpg"};
  app.current = 0;
  AdjustParams p;
  p.brightness = 0.5f;
  app.develop["/f/a.jpg"] = p;
  app.small_images["/f/a.jpg"] = std::make_shared<const ColorImage>(filled_image(400, 266, 200));
  app.small_images["/f/b.jpg"] = std::make_shared<const ColorImage>(filled_image(400, 266, 200));
  frame({0, 748}, {1400, 124}, [&] { bottom_strip(app); });
  ASSERT_EQ(app.develop_lo.count("/f/a.jpg"), 1u);
  EXPECT_EQ(app.develop_lo["/f/a.jpg"].params.brightness, 0.5f);
  EXPECT_EQ(app.develop_lo.count("/f/b.jpg"), 0u);  // no settings: its thumbnail shows
}

}  // namespace
}  // namespace vt
