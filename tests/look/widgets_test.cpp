#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "state/app_state.h"
#include "look/fonts.h"
#include "look/style.h"
#include "look/widgets.h"
#include "support/headless_ui.h"

using namespace vt;

namespace {

// A headless toolkit context with the real fonts baked, one frame open, and
// one borderless window to lay widgets out in.
class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    fonts_ok_ = test::make_headless_context(ImVec2(800, 600));
    ImGui::NewFrame();
    apply_style(app_);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(800, 600));
    ImGui::Begin("##t", nullptr, ImGuiWindowFlags_NoDecoration);
    dl_ = ImGui::GetWindowDrawList();
  }
  void TearDown() override {
    ImGui::End();
    ImGui::EndFrame();
    ImGui::DestroyContext();
  }

  // Triangles whose three corners are opaque (the fill, not the anti-aliased fringe).
  bool covered(ImVec2 p, size_t first_idx) const {
    const ImDrawVert* v = dl_->VtxBuffer.Data;
    for (int i = static_cast<int>(first_idx); i + 2 < dl_->IdxBuffer.Size; i += 3) {
      const ImDrawVert& a = v[dl_->IdxBuffer[i]];
      const ImDrawVert& b = v[dl_->IdxBuffer[i + 1]];
      const ImDrawVert& c = v[dl_->IdxBuffer[i + 2]];
      if ((a.col >> 24) == 0 || (b.col >> 24) == 0 || (c.col >> 24) == 0) continue;
      auto side = [](ImVec2 p1, ImVec2 p2, ImVec2 q) {
        return (p2.x - p1.x) * (q.y - p1.y) - (p2.y - p1.y) * (q.x - p1.x);
      };
      const float d1 = side(a.pos, b.pos, p), d2 = side(b.pos, c.pos, p), d3 = side(c.pos, a.pos, p);
      const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
      if (!(neg && pos)) return true;
    }
    return false;
  }

  AppState app_;
  ImDrawList* dl_ = nullptr;
  bool fonts_ok_ = false;
};

}  // namespace

TEST_F(Frame, FontsCarryTheInterfaceSymbols) {
  ASSERT_TRUE(fonts_ok_);
  // "…" "→" "★" "✓" "⏳" "É" "›" "⧉" "·" "—" "✗" "⊞" "↓" "⇧" "←" and the replacement character.
  const ImWchar needed[] = {0x2026, 0x2192, 0x2605, 0x2713, 0x23F3, 0x00C9, 0x203A, 0x29C9,
                            0x00B7, 0x2014, 0x2717, 0x229E, 0x2193, 0x21E7, 0x2190, 0xFFFD};
  for (float size : {9.0f, 10.0f, 10.5f, 11.0f, 11.5f, 12.0f, 12.5f, 13.0f, 13.5f}) {
    ImFont* f = font(size);
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->FontSize, size);
    for (ImWchar c : needed) EXPECT_NE(f->FindGlyphNoFallback(c), nullptr) << size << " U+" << std::hex << c;
  }
  for (float size : {10.0f, 11.5f, 12.0f}) EXPECT_FLOAT_EQ(font(size, true)->FontSize, size);
  EXPECT_NE(font(12.0f, true), font(12.0f));
  EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 12.5f);  // body text from the first frame
}

TEST_F(Frame, ButtonMeetsTheMinimumHeightWithItsPadding) {
  button("OK");
  const ImVec2 size = ImGui::GetItemRectSize();
  EXPECT_GE(size.y, 22.0f);
  EXPECT_NEAR(size.x, text_size("OK", 12.0f).x + 16.0f, 1.0f);  // 8 on each side (whole points)
}

TEST_F(Frame, ChipSizes) {
  chip_button("", false, false);
  EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, 20.0f);
  EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().y, 24.0f);
  const float tw = text_size("Rouge", 12.0f).x;
  ASSERT_GT(tw, 0.0f);
  chip_button("Rouge", true, true, col::label_red);
  EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, tw + 44.0f);
  chip_button("Rouge", false, true);
  EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, tw + 34.0f);
  // Outside text with "##" in it is drawn whole, not cut at the marker.
  chip_button("a##b", false, false);
  EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, text_size("a##b", 12.0f).x + 20.0f);
}

TEST_F(Frame, FilledStarIsConcave) {
  dl_->Flags &= ~ImDrawListFlags_AntiAliasedFill;  // plain triangles, no fringe to tell apart
  const size_t first = static_cast<size_t>(dl_->IdxBuffer.Size);
  const float cx = 100, cy = 100, r = 40;
  paint_star(dl_, cx, cy, r, true, col::text);
  auto at = [&](float angle, float d) {
    return ImVec2(cx + std::cos(angle) * d, cy + std::sin(angle) * d);
  };
  const float up = -IM_PI / 2;
  EXPECT_TRUE(covered(ImVec2(cx + 1, cy + 2), first));
  EXPECT_TRUE(covered(at(up + 0.02f, 0.8f * r), first));                  // inside the top point
  EXPECT_TRUE(covered(at(up + 2 * IM_PI / 5 + 0.02f, 0.8f * r), first));  // inside the next point
  // Between two points, beyond the inner corner (0.45 r): outside a star,
  // inside the convex hull that a convex fill would paint.
  EXPECT_FALSE(covered(at(up + IM_PI / 5, 0.7f * r), first));
  EXPECT_FALSE(covered(at(up + 3 * IM_PI / 5, 0.7f * r), first));
}

// Smoothed, the fill fades out only across its outline: every transparent
// vertex of its fringe lies within a pixel of the outline, none along the
// spokes inside, where separately smoothed triangles would leave seams.
TEST_F(Frame, FilledStarFadesOnlyAtItsOutline) {
  ASSERT_TRUE(dl_->Flags & ImDrawListFlags_AntiAliasedFill);
  const int first = dl_->VtxBuffer.Size;
  const float cx = 100, cy = 100, r = 40;
  paint_star(dl_, cx, cy, r, true, col::text);
  ImVec2 v[10];
  for (int i = 0; i < 10; ++i) {
    const float a = static_cast<float>(i) * IM_PI / 5 - IM_PI / 2, d = i % 2 ? 0.45f * r : r;
    v[i] = ImVec2(cx + std::cos(a) * d, cy + std::sin(a) * d);
  }
  auto to_outline = [&](ImVec2 p) {
    float best = 1e9f;
    for (int i = 0; i < 10; ++i) {
      const ImVec2 a = v[i], b = v[(i + 1) % 10];
      const float dx = b.x - a.x, dy = b.y - a.y;
      const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
      best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return best;
  };
  int clear = 0;
  for (int i = first; i < dl_->VtxBuffer.Size; ++i) {
    const ImDrawVert& vert = dl_->VtxBuffer[i];
    if ((vert.col >> IM_COL32_A_SHIFT) != 0) continue;
    ++clear;
    // Miters at the five sharp tips reach further out than a pixel.
    const bool at_tip = std::hypot(vert.pos.x - cx, vert.pos.y - cy) > r;
    if (!at_tip) {
      EXPECT_LE(to_outline(vert.pos), 0.75f) << vert.pos.x << "," << vert.pos.y;
    }
  }
  EXPECT_EQ(clear, 10);  // one fringe vertex per outline vertex
}

TEST_F(Frame, OutlinedStarIsTenLines) {
  const int before = dl_->CmdBuffer.Size > 0 ? static_cast<int>(dl_->IdxBuffer.Size) : 0;
  const int vtx_before = dl_->VtxBuffer.Size;
  paint_star(dl_, 50, 50, 10, false, col::text);
  // Each stroked segment is its own anti-aliased line: the same vertex count each.
  const int per_line = [&] {
    const int v0 = dl_->VtxBuffer.Size;
    dl_->PathLineTo({0, 0});
    dl_->PathLineTo({10, 0});
    dl_->PathStroke(col::text, 0, 1.2f);
    return dl_->VtxBuffer.Size - v0;
  }();
  (void)before;
  EXPECT_EQ(dl_->VtxBuffer.Size - per_line - vtx_before, 10 * per_line);
}

TEST_F(Frame, SectionsStartOpenAndToggle) {
  EXPECT_TRUE(section_open(app_, "filtres"));
  toggle_section(app_, "filtres");
  EXPECT_FALSE(section_open(app_, "filtres"));
  EXPECT_TRUE(section_open(app_, "iptc"));
  toggle_section(app_, "filtres");
  EXPECT_TRUE(section_open(app_, "filtres"));
  ASSERT_EQ(app_.collapsed_sections.count("filtres"), 1u);
  EXPECT_FALSE(app_.collapsed_sections.at("filtres"));
}

TEST_F(Frame, StyleStepRunsOnce) {
  EXPECT_TRUE(app_.style_applied);
  ImGuiStyle& s = ImGui::GetStyle();
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_WindowBg]), col::panel);
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_Text]), col::text);
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_Button]), col::control);
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_ButtonHovered]), col::hover);
  s.FrameRounding = 0;  // something else changes the style in between
  apply_style(app_);
  EXPECT_EQ(s.FrameRounding, 0.0f);  // the second frame leaves it alone
}
