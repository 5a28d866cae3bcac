// The loupe's tool toggles and its clipping and sharpness overlays: the alpha
// laws, the toggle geometry, and whole loupe frames in a headless toolkit
// context whose draw lists are searched for the tinted cells.
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

#include "state/app_state.h"
#include "textures/texture.h"
#include "views/loupe.h"
#include "views/loupe_overlays.h"
#include "support/headless_ui.h"

namespace vt {
namespace {

TEST(LoupeOverlays, ClippingAlphaLawAndThresholds) {
  struct Case {
    bool over, under;
    uint8_t highlights, shadows;
    std::optional<uint32_t> tint;
  };
  const Case cases[] = {
      {true, false, 50, 0, std::nullopt},
      {true, false, 51, 0, IM_COL32(255, 255, 255, 60)},
      {true, false, 153, 0, IM_COL32(255, 255, 255, 150)},
      {true, false, 255, 0, IM_COL32(255, 255, 255, 220)},
      // Both tools on: a cell tinted for highlights is not tinted for shadows
      // (60 + 9 / 204 · 180 = 67.94).
      {true, true, 60, 200, IM_COL32(255, 255, 255, 67)},
      {true, true, 50, 200, IM_COL32(0, 0, 0, 191)},  // 60 + 149 / 204 · 180 = 191.47
      {false, true, 255, 51, IM_COL32(0, 0, 0, 60)},
      {false, true, 0, 50, std::nullopt},
      {false, false, 255, 255, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clipping_tint(c.over, c.under, c.highlights, c.shadows), c.tint)
        << c.over << c.under << " " << int(c.highlights) << "/" << int(c.shadows);
}

TEST(LoupeOverlays, SharpnessAlphaLaw) {
  const std::pair<float, int> cases[] = {{0.28f, 0}, {0.5f, 0}, {1.0f, 0},
                                         {0.27f, 6}, {0.14f, 90}, {0.0f, 180}};
  for (auto [s, alpha] : cases) EXPECT_EQ(sharpness_alpha(s), alpha) << s;
}

TEST(LoupeOverlays, ToggleColumnGeometry) {
  const RectF view{100, 50, 1100, 850};
  const RectF first = loupe_tool_rect(view, 0), last = loupe_tool_rect(view, 3);
  EXPECT_EQ(first.x0, 986.0f);
  EXPECT_EQ(first.x1, 1084.0f);
  EXPECT_EQ(first.y0, 66.0f);
  EXPECT_EQ(first.y1, 96.0f);
  EXPECT_EQ(last.y0, 180.0f);  // 16 + 3 · 38
  EXPECT_EQ(last.y1, 210.0f);
  const auto& tools = loupe_tool_list();
  const char* labels[] = {"Flou", "Hautes", "Basses", "Auto"};
  const char* ids[] = {"loupe_t_blur", "loupe_t_over", "loupe_t_under", "loupe_t_auto"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(tools[i].label, labels[i]);
    EXPECT_STREQ(tools[i].id, ids[i]);
  }
}

TEST(LoupeOverlays, OnlyCellsMeetingTheViewAreVisited) {
  // 150 × 100 cells over an image 20 times the view: a few hundred cells, not 15,000.
  const RectF view{0, 0, 1000, 800};
  const RectF zoomed{-9500, -7000, 10500, 9000};  // 20000 × 16000
  const OverlayCells r = visible_cells(zoomed, view, 150, 100);
  const int cells = (r.c1 - r.c0) * (r.r1 - r.r0);
  EXPECT_GT(cells, 0);
  EXPECT_LE(cells, 12 * 9);  // 7.5 × 5 cells on screen, plus margins
  EXPECT_LE(r.c0 * 133.3f - 9500, 0.0f);        // the first column starts left of the view
  EXPECT_GE(r.c1 * 133.3f - 9500, 1000.0f);     // the last one ends right of it
  const OverlayCells all = visible_cells({10, 10, 500, 400}, view, 150, 100);
  EXPECT_EQ(all.c0, 0);
  EXPECT_EQ(all.c1, 150);
  EXPECT_EQ(all.r0, 0);
  EXPECT_EQ(all.r1, 100);
  const OverlayCells none = visible_cells({2000, 0, 3000, 800}, view, 150, 100);
  EXPECT_EQ(none.c1 - none.c0, 0);
}

class LoupeToolFrames : public ::testing::Test {
 protected:
  void SetUp() override { test::make_headless_context({1400, 900}, false); }
  void TearDown() override { ImGui::DestroyContext(); }

  // One loupe frame in a 1000 × 800 view at the origin.
  void loupe_frame(AppState& app) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({1000, 800});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::Begin("##central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse);
    loupe_view(app);
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::Render();
  }

  // Vertices of the last frame in `colour`; a plain filled rectangle has 4.
  static int vertices_of(ImU32 colour) {
    int n = 0;
    const ImDrawData* d = ImGui::GetDrawData();
    for (int l = 0; l < d->CmdListsCount; ++l)
      for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer) n += v.col == colour;
    return n;
  }
  static int quads_of(ImU32 colour) { return vertices_of(colour) / 4; }

  // A 400 × 400 preview (fits the 800-high view as 800 × 800 at x 100) and a
  // 4 × 4 clipping grid: cell 0 has highlights 60 and shadows 200, cell 5
  // shadows 255; a 2 × 2 sharpness grid with one soft cell of 0.14.
  static void photo(AppState& app) {
    app.visible = {"/f/a.jpg"};
    app.current = 0;
    ColorImage img;
    img.width = img.height = 400;
    img.rgba.assign(400 * 400 * 4, 128);
    app.preview_lru.insert("/f/a.jpg", upload_texture(img, "preview::/f/a.jpg"));
    app.exif["/f/a.jpg"] = ExifSummary{};
    ClippingGrid g;
    g.cols = g.rows = 4;
    g.highlights.assign(16, 0);
    g.shadows.assign(16, 0);
    g.highlights[0] = 60;
    g.shadows[0] = 200;
    g.shadows[5] = 255;
    app.clipping["/f/a.jpg"] = g;
    app.sharpness["/f/a.jpg"] = SharpnessGrid{{0.14f, 0.9f, 1.0f, 0.5f}, 2, 2};
  }
};

TEST_F(LoupeToolFrames, OverlaysTintTheClippedAndSoftCells) {
  AppState app;
  photo(app);
  app.loupe_over = app.loupe_under = app.loupe_blur = true;
  loupe_frame(app);
  EXPECT_EQ(quads_of(IM_COL32(255, 255, 255, 67)), 1);
  EXPECT_EQ(quads_of(IM_COL32(0, 0, 0, 191)), 0);  // cell 0 is tinted for highlights only
  EXPECT_EQ(quads_of(IM_COL32(0, 0, 0, 220)), 1);
  EXPECT_EQ(quads_of(IM_COL32(226, 109, 109, 90)), 1);

  app.loupe_over = false;  // shadows alone: cell 0 now shows its shadows
  loupe_frame(app);
  EXPECT_EQ(quads_of(IM_COL32(255, 255, 255, 67)), 0);
  EXPECT_EQ(quads_of(IM_COL32(0, 0, 0, 191)), 1);
}

TEST_F(LoupeToolFrames, StoredCropHidesTheOverlaysOutsideCropMode) {
  AppState app;
  photo(app);
  app.loupe_over = app.loupe_under = true;
  app.crops["/f/a.jpg"] = CropRect{0.25f, 0.25f, 0.75f, 0.75f};
  loupe_frame(app);
  EXPECT_EQ(quads_of(IM_COL32(0, 0, 0, 220)), 0);
  app.crop_mode = true;
  app.crop_edit = app.crops["/f/a.jpg"];
  loupe_frame(app);
  EXPECT_EQ(quads_of(IM_COL32(0, 0, 0, 220)), 1);
}

TEST_F(LoupeToolFrames, ClickFlipsOneToolAndHoverShowsOnlyWhileOff) {
  AppState app;
  photo(app);
  ImGuiIO& io = ImGui::GetIO();
  const RectF view{0, 0, 1000, 800};
  const Vec2f over = loupe_tool_rect(view, 1).centre();  // "Hautes"
  io.MousePos = {over.x, over.y};
  loupe_frame(app);
  loupe_frame(app);
  EXPECT_GT(vertices_of(IM_COL32(0, 0, 0, 160)), 0);  // the hovered box, off
  io.MouseDown[0] = true;
  loupe_frame(app);
  io.MouseDown[0] = false;
  loupe_frame(app);
  EXPECT_TRUE(app.loupe_over);
  EXPECT_FALSE(app.loupe_blur || app.loupe_under || app.loupe_auto);
  loupe_frame(app);
  EXPECT_EQ(vertices_of(IM_COL32(0, 0, 0, 160)), 0);  // on: no hover fill
  EXPECT_GT(vertices_of(IM_COL32(220, 220, 220, 35)), 0);
}

}  // namespace
}  // namespace vt
