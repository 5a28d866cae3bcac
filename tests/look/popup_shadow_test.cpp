// The pop-up shadow: its layers, who casts it, and where its draw list goes in
// a headless frame's draw data (right before the pop-up's own list).
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "look/popup_shadow.h"
#include "support/headless_ui.h"

namespace vt {
namespace {

TEST(PopupShadow, LayersFadeOverTheBlurAroundTheOffsetRectangle) {
  const ImVec2 min(100, 100), max(300, 250);
  const std::vector<ShadowLayer> layers = shadow_layers(min, max, 6.0f);
  ASSERT_GE(layers.size(), 4u);
  float clear = 1.0f;  // share of what lies beneath still showing at the centre
  for (const ShadowLayer& l : layers) {
    // Offset (0, 8): every layer is centred 8 below the pop-up's centre.
    EXPECT_FLOAT_EQ((l.min.x + l.max.x) / 2, 200.0f);
    EXPECT_FLOAT_EQ((l.min.y + l.max.y) / 2, 175.0f + 8.0f);
    // Blur 24: no layer reaches more than half of it beyond the offset rectangle.
    EXPECT_GE(l.min.x, 100.0f - 12.0f);
    EXPECT_LE(l.max.y, 258.0f + 12.0f);
    EXPECT_EQ(l.colour & ~IM_COL32_A_MASK, 0u);  // black
    clear *= 1.0f - float(l.colour >> IM_COL32_A_SHIFT) / 255.0f;
  }
  // Falling alpha: the layers nest, widest first, so fewer cover a point the
  // farther out it lies; together they reach alpha 160 inside.
  for (size_t i = 1; i < layers.size(); ++i) {
    EXPECT_GT(layers[i].min.x, layers[i - 1].min.x);
    EXPECT_LE(layers[i].rounding, layers[i - 1].rounding);
  }
  EXPECT_NEAR((1.0f - clear) * 255.0f, 160.0f, 2.0f);
  EXPECT_GT(layers.front().min.x, 100.0f - 12.0f - 0.01f);
  EXPECT_LT(layers.back().min.x, 100.0f + 12.0f);
}

TEST(PopupShadow, MenusCombosAndWindowsCastIt) {
  struct Case {
    ImGuiWindowFlags flags;
    bool casts;
  };
  const Case cases[] = {
      {ImGuiWindowFlags_Popup | ImGuiWindowFlags_NoTitleBar, true},  // context menu, combo list
      {ImGuiWindowFlags_Popup | ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_ChildMenu, true},
      {ImGuiWindowFlags_NoSavedSettings, true},  // a titled window
      {ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove, false},  // a panel
      {ImGuiWindowFlags_ChildWindow, false},
      {ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_NoTitleBar, false},
  };
  for (const Case& c : cases) EXPECT_EQ(casts_shadow(c.flags), c.casts) << c.flags;
}

class ShadowFrames : public ::testing::Test {
 protected:
  void SetUp() override { test::make_headless_context({1000, 800}); }
  void TearDown() override { ImGui::DestroyContext(); }

  // A full-size panel, a titled window over it, a context menu over both, a tooltip.
  void frame(bool open_menu) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({1000, 800});
    ImGui::Begin("##panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus);
    if (open_menu) ImGui::OpenPopup("##menu");
    ImGui::SetNextWindowPos({500, 400});
    if (ImGui::BeginPopup("##menu")) {
      ImGui::TextUnformatted("Copier / Déplacer…");
      ImGui::EndPopup();
    }
    ImGui::SetTooltip("Affichage…");
    ImGui::End();
    ImGui::SetNextWindowPos({100, 100});
    ImGui::SetNextWindowSize({200, 150});
    ImGui::Begin("Affichage", nullptr, ImGuiWindowFlags_NoSavedSettings);
    ImGui::End();
    ImGui::Render();
  }

  static const ImDrawList* list_of(const char* name) { return ImGui::FindWindowByName(name)->DrawList; }
  static int index_of(const ImDrawList* list) {
    const ImDrawData* dd = ImGui::GetDrawData();
    for (int i = 0; i < dd->CmdListsCount; ++i)
      if (dd->CmdLists[i] == list) return i;
    return -1;
  }
  static bool is_window_list(const ImDrawList* list) {
    for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      if (w->DrawList == list) return true;
    return false;
  }
  static ImVec4 bounds(const ImDrawList* list) {
    ImVec4 b(1e9f, 1e9f, -1e9f, -1e9f);
    for (const ImDrawVert& v : list->VtxBuffer)
      b = ImVec4(std::min(b.x, v.pos.x), std::min(b.y, v.pos.y), std::max(b.z, v.pos.x),
                 std::max(b.w, v.pos.y));
    return b;
  }
};

TEST_F(ShadowFrames, ShadowListGoesJustBeforeEachCastingWindow) {
  install_popup_shadow();
  install_popup_shadow();  // once per context
  for (int i = 0; i < 4; ++i) frame(i == 1);  // the window first, then the menu
  const ImDrawData* dd = ImGui::GetDrawData();
  const ImGuiWindow* menu = nullptr;
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if ((w->Flags & ImGuiWindowFlags_Popup) && w->Active) menu = w;
  ASSERT_NE(menu, nullptr);

  const int panel = index_of(list_of("##panel")), window = index_of(list_of("Affichage")),
            popup = index_of(menu->DrawList);
  ASSERT_GE(panel, 0);
  ASSERT_GT(window, panel + 1);
  ASSERT_GT(popup, window + 1);
  // Under the window, over the panel: the list right before the window's is its shadow.
  const ImDrawList* under_window = dd->CmdLists[window - 1];
  EXPECT_FALSE(is_window_list(under_window));
  const ImVec4 b = bounds(under_window);
  EXPECT_NEAR(b.x, 100 - 12, 1.5);
  EXPECT_NEAR(b.z, 300 + 12, 1.5);
  EXPECT_NEAR(b.y, 100 + 8 - 12, 1.5);
  EXPECT_NEAR(b.w, 250 + 8 + 12, 1.5);
  EXPECT_FALSE(is_window_list(dd->CmdLists[popup - 1]));
  EXPECT_NEAR(bounds(dd->CmdLists[popup - 1]).y, menu->Pos.y + 8 - 12, 1.5);
  // Two shadows (window, menu): none for the panel and the tooltip.
  int shadows = 0, total_vtx = 0;
  for (int i = 0; i < dd->CmdListsCount; ++i) {
    shadows += is_window_list(dd->CmdLists[i]) ? 0 : 1;
    total_vtx += dd->CmdLists[i]->VtxBuffer.Size;
  }
  EXPECT_EQ(shadows, 2);
  EXPECT_EQ(dd->TotalVtxCount, total_vtx);
}

}  // namespace
}  // namespace vt
