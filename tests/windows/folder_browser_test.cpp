/*
 * Drives the folder browser window through a headless ImGui context by feeding it synthetic mouse
 * frames and checking what lands in AppState. The fixture builds a temporary tree holding "alpha",
 * "beta/inner" and ".hidden", and points XDG_DATA_HOME at a separate temporary cache. Each test
 * then sets folder_browser_dir, renders one frame so the list child window exists, and clicks at
 * positions computed from that child's geometry and the current style. Rows and buttons therefore
 * can't be located before a first frame has been drawn.
 */
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <filesystem>
#include <string>

#include "state/app_state.h"
#include "look/fonts.h"
#include "support/env_guard.h"
#include "support/open_wait.h"
#include "support/temp_dir.h"
#include "support/headless_ui.h"
#include "windows/folder_browser.h"
#include "state/folder_choice.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// Added to the style's vertical item spacing to step from one row centre to the next.
constexpr float kRow = 24.0f;  // row height of the browser's list

class BrowserWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    data_.set(cache_.path());  // opening a folder may write thumbnails
    // ".hidden" lets a test check that dot folders get no row.
    for (const char* d : {"alpha", "beta/inner", ".hidden"}) fs::create_directories(tree_.file(d));
    test::make_headless_context(ImVec2(1400, 900));
  }
  void TearDown() override { ImGui::DestroyContext(); }

  // DeltaTime is set after Render, so it applies to the next NewFrame and normally advances time
  // by one sixtieth of a second.
  void frame(ImVec2 pointer, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = pointer;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    folder_browser_window(app_);
    ImGui::Render();
    io.DeltaTime = 1.0f / 60.0f;
  }
  // Hover after a pause (no double click), press, release.
  void click(ImVec2 at) {
    // Half a second is longer than ImGui's default double-click window, so the press can't pair
    // with an earlier click.
    ImGui::GetIO().DeltaTime = 0.5f;
    frame(at, false);
    frame(at, true);
    frame(at, false);
  }

  // The lookup is by exact title, so it stays null until the window has been submitted at least
  // once.
  ImGuiWindow* window() const { return ImGui::FindWindowByName("Choisir un dossier"); }
  ImGuiWindow* list() const {
    // Takes the first child window whose parent is the browser, which is the scrolling list.
    for (ImGuiWindow* w : GImGui->Windows)
      if (w->ParentWindow == window() && (w->Flags & ImGuiWindowFlags_ChildWindow)) return w;
    return nullptr;
  }
  // Row 0 is "..", then the sub-folders in order.
  ImVec2 row(int i) const {
    const ImGuiWindow* l = list();
    // With an item spacing of 4, row 2 is centred at Pos.y + 12 + 2 * 28 = Pos.y + 68, and 40 px
    // in from the list's left edge.
    return ImVec2(l->Pos.x + 40.0f, l->Pos.y + kRow * 0.5f + i * (kRow + ImGui::GetStyle().ItemSpacing.y));
  }
  // The buttons sit one item spacing below the list.
  ImVec2 button_at(int index) const {
    const ImGuiStyle& s = ImGui::GetStyle();
    const ImGuiWindow* l = list();
    float x = window()->Pos.x + s.WindowPadding.x + 4.0f;
    if (index == 1) {
      ImFont* f = font_button() ? font_button() : ImGui::GetFont();
      // The second button starts after the first one's width, that is the "Ouvrir" text plus frame
      // padding on both sides, plus the item spacing; the button font is used when it is loaded.
      x += f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, "Ouvrir").x + 2 * s.FramePadding.x + s.ItemSpacing.x;
    }
    return ImVec2(x, l->Pos.y + l->Size.y + s.ItemSpacing.y + 6.0f);
  }

  test::TempDir tree_, cache_;
  // The guard puts the variable back when the fixture is destroyed.
  test::EnvGuard data_{"XDG_DATA_HOME"};
  AppState app_;
};

}  // namespace

TEST_F(BrowserWindow, ClosedWhileNoFolderIsSet) {
  frame(ImVec2(700, 450), false);
  // With folder_browser_dir unset, the window is never created.
  EXPECT_EQ(window(), nullptr);
}

TEST_F(BrowserWindow, RowsEnterSubFoldersAndDotDotGoesUp) {
  app_.folder_browser_dir = tree_.path();
  frame(ImVec2(0, 0), false);
  ASSERT_NE(list(), nullptr);
  click(row(2));  // "..", "alpha", "beta": the hidden folder has no row
  ASSERT_TRUE(app_.folder_browser_dir);
  EXPECT_EQ(*app_.folder_browser_dir, tree_.file("beta"));
  click(row(1));
  EXPECT_EQ(*app_.folder_browser_dir, tree_.file("beta/inner"));
  // Two ".." clicks climb from beta/inner to beta and then to the tree root.
  click(row(0));
  click(row(0));
  EXPECT_EQ(*app_.folder_browser_dir, tree_.path());
  EXPECT_FALSE(app_.folder);  // walking opens nothing
}

TEST_F(BrowserWindow, OpenOpensTheShownFolderAndCloses) {
  app_.folder_browser_dir = tree_.file("alpha");
  frame(ImVec2(0, 0), false);
  click(button_at(0));
  // Open clears folder_browser_dir at once, but the folder is taken in asynchronously, hence the
  // two waits before app_.folder is read.
  EXPECT_FALSE(app_.folder_browser_dir);
  test::wait_folder_taken_in(app_);
  test::wait_folder_reads_ended();
  ASSERT_TRUE(app_.folder);
  EXPECT_EQ(*app_.folder, tree_.file("alpha"));
  frame(ImVec2(0, 0), false);
  // The window object remains after closing, so the check is on Active rather than null.
  EXPECT_FALSE(window()->Active);
}

TEST_F(BrowserWindow, CancelClosesWithoutOpening) {
  app_.folder_browser_dir = tree_.path();
  frame(ImVec2(0, 0), false);
  click(button_at(1));
  EXPECT_FALSE(app_.folder_browser_dir);
  EXPECT_FALSE(app_.folder);
}

TEST_F(BrowserWindow, WithoutPickerProgramChoosingOpensTheBrowserAtHome) {
  test::TempDir empty_bin;
  // An empty PATH leaves no picker program to find, and HOME fixes where the fallback browser
  // starts.
  test::EnvGuard path("PATH"), home("HOME");
  path.set(empty_bin.path());
  home.set(tree_.file("beta"));
  choose_folder(app_);
  ASSERT_TRUE(app_.folder_browser_dir);
  EXPECT_EQ(*app_.folder_browser_dir, tree_.file("beta"));
  EXPECT_FALSE(app_.folder);
}
