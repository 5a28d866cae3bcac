/*
 * Checks the two steps of the keyboard path. record_key_event folds each GLFW event of a frame
 * into a KeyFrame, setting a pressed bit for presses and repeats and taking shift from the event's
 * modifiers. build_key_queue then turns that frame, a separate shift flag, the view mode and the
 * thumbnail size into KeyActions in a fixed order, at most one per key. row_step gives the grid's
 * Up and Down distance from the thumbnail size alone.
 */
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include "app/key_capture.h"

namespace vt {
namespace {

using K = KeyActionKind;

// Every key gets one press with the same modifiers, so the frame holds a set of keys, not their
// order.
KeyFrame press(std::initializer_list<int> keys, int mods = 0) {
  KeyFrame f;
  for (int k : keys) record_key_event(f, k, GLFW_PRESS, mods);
  return f;
}

TEST(KeyCapture, PressesAndRepeatsCountReleasesDoNot) {
  KeyFrame f;
  record_key_event(f, GLFW_KEY_RIGHT, GLFW_REPEAT, 0);
  record_key_event(f, GLFW_KEY_LEFT, GLFW_RELEASE, 0);
  record_key_event(f, GLFW_KEY_UNKNOWN, GLFW_PRESS, 0);
  EXPECT_TRUE(f.pressed.test(GLFW_KEY_RIGHT));
  EXPECT_FALSE(f.pressed.test(GLFW_KEY_LEFT));
  EXPECT_FALSE(f.shift);
  // A press and its release inside one frame, as xdotool types, still counts.
  record_key_event(f, GLFW_KEY_5, GLFW_PRESS, 0);
  record_key_event(f, GLFW_KEY_5, GLFW_RELEASE, 0);
  EXPECT_TRUE(f.pressed.test(GLFW_KEY_5));
}

TEST(KeyQueue, ManyKeyDownsOfOneKeyMakeOneAction) {
  KeyFrame f;
  // Five repeats set the same bit once, so the queue holds a single Move of one.
  for (int i = 0; i < 5; ++i) record_key_event(f, GLFW_KEY_RIGHT, GLFW_REPEAT, 0);
  EXPECT_EQ(build_key_queue(f, false, ViewMode::Grid, 200.0f),
            (std::vector<KeyAction>{{K::Move, 1}}));
}

TEST(KeyQueue, EnterAndSpaceConfirmOnce) {
  // Both keys map to Confirm, and it appears only once.
  EXPECT_EQ(build_key_queue(press({GLFW_KEY_ENTER, GLFW_KEY_SPACE}), false, ViewMode::Loupe, 200.0f),
            (std::vector<KeyAction>{{K::Confirm}}));
}

TEST(KeyQueue, ShiftTurnsEveryDigitOfTheFrameIntoALabel) {
  // Shift comes from the event's modifiers even when the toolkit saw none.
  const KeyFrame f = press({GLFW_KEY_3, GLFW_KEY_1}, GLFW_MOD_SHIFT);
  ASSERT_TRUE(f.shift);
  // Labels follow digit order, 1 before 3, not the order in which the keys were pressed.
  EXPECT_EQ(build_key_queue(f, f.shift, ViewMode::Grid, 200.0f),
            (std::vector<KeyAction>{{K::SetColor, 0, 1}, {K::SetColor, 0, 3}}));
  EXPECT_EQ(build_key_queue(press({GLFW_KEY_0}), false, ViewMode::Grid, 200.0f),
            (std::vector<KeyAction>{{K::SetStars, 0, 0}}));
  // The flag passed in decides, not the frame's own: the same 0 rates with false and labels with
  // true.
  EXPECT_EQ(build_key_queue(press({GLFW_KEY_0}), true, ViewMode::Grid, 200.0f),
            (std::vector<KeyAction>{{K::SetColor, 0, 0}}));
}

TEST(KeyQueue, CtrlNeitherBlocksNorChangesAShortcut) {
  const KeyFrame f = press({GLFW_KEY_X}, GLFW_MOD_CONTROL);
  EXPECT_EQ(build_key_queue(f, f.shift, ViewMode::Grid, 200.0f),
            (std::vector<KeyAction>{{K::ToggleReject}}));
}

// One of each of the 17 shortcut keys; Enter is absent and Space stands for Confirm.
const std::initializer_list<int> kEveryKey = {
    GLFW_KEY_F2, GLFW_KEY_T, GLFW_KEY_X, GLFW_KEY_5, GLFW_KEY_4, GLFW_KEY_3, GLFW_KEY_2,
    GLFW_KEY_1, GLFW_KEY_0, GLFW_KEY_R, GLFW_KEY_C, GLFW_KEY_ESCAPE, GLFW_KEY_SPACE,
    GLFW_KEY_UP, GLFW_KEY_DOWN, GLFW_KEY_LEFT, GLFW_KEY_RIGHT};

TEST(KeyQueue, FixedOrderAndViewConditions) {
  const std::vector<KeyAction> digits = {{K::SetStars, 0, 0}, {K::SetStars, 0, 1},
                                         {K::SetStars, 0, 2}, {K::SetStars, 0, 3},
                                         {K::SetStars, 0, 4}, {K::SetStars, 0, 5}};
  // The expected layout: movement and view keys first, then Compare and Crop, stars 0 to 5, then
  // reject, tag and rename.
  auto expect = [&](std::vector<KeyAction> head, std::vector<KeyAction> mid) {
    head.insert(head.end(), mid.begin(), mid.end());
    head.insert(head.end(), digits.begin(), digits.end());
    head.insert(head.end(), {{K::ToggleReject}, {K::ToggleTag}, {K::OpenRename}});
    return head;
  };
  const KeyFrame all = press(kEveryKey);
  // Grid: Up and Down move by the row step; no Escape, no crop.
  EXPECT_EQ(build_key_queue(all, false, ViewMode::Grid, 200.0f),
            expect({{K::Move, 1}, {K::Move, -1}, {K::Move, 6}, {K::Move, -6}, {K::Confirm}},
                   {{K::Compare}}));
  // Loupe: no Up or Down; Escape and R count. That is the longest queue (17 keys).
  EXPECT_EQ(build_key_queue(all, false, ViewMode::Loupe, 200.0f),
            expect({{K::Move, 1}, {K::Move, -1}, {K::Confirm}, {K::Back}},
                   {{K::Compare}, {K::Crop}}));
  EXPECT_EQ(build_key_queue(all, false, ViewMode::Compare, 200.0f),
            expect({{K::Move, 1}, {K::Move, -1}, {K::Confirm}, {K::Back}}, {{K::Compare}}));
  // No keys give no actions, even with shift on.
  EXPECT_TRUE(build_key_queue(KeyFrame{}, true, ViewMode::Grid, 200.0f).empty());
}

TEST(KeyQueue, RowStepIgnoresTheGridWidth) {
  // The step is floor(1400 / (size + 24)), never below one; 1376 gives exactly 1400 / 1400 with no
  // clamping.
  EXPECT_EQ(row_step(200.0f), 6);    // floor(1400 / 224)
  EXPECT_EQ(row_step(100.0f), 11);   // floor(1400 / 124)
  EXPECT_EQ(row_step(1400.0f), 1);   // floor(1400 / 1424) = 0 → at least 1
  EXPECT_EQ(row_step(1376.0f), 1);   // exactly 1
}

}  // namespace
}  // namespace vt
