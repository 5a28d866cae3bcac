#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <set>
#include <string>

#include "frame/key_capture.h"

namespace vt {
namespace {

using K = KeyActionKind;

// A frame holding these keys, however they were typed.
KeyFrame keys(std::initializer_list<int> pressed, bool shift = false) {
  KeyFrame f;
  for (int k : pressed) {
    f.pressed.set(static_cast<size_t>(k));
    f.shifted.set(static_cast<size_t>(k), shift);
  }
  return f;
}

// Presses typed before a frame ran, each with the same modifiers.
KeyPresses typed(const std::vector<int>& pressed, int mods = 0) {
  KeyPresses p;
  for (int k : pressed) record_key_event(p, k, GLFW_PRESS, mods);
  return p;
}

// The keys of each frame it takes to apply every press.
std::vector<std::set<int>> frames_of(KeyPresses presses) {
  std::vector<std::set<int>> frames;
  while (!presses.empty() && frames.size() < 100) {
    const KeyFrame f = take_key_frame(presses);
    std::set<int> in_frame;
    for (int k = 0; k < kKeySlots; ++k)
      if (f.pressed.test(static_cast<size_t>(k))) in_frame.insert(k);
    frames.push_back(in_frame);
  }
  return frames;
}

TEST(KeyCapture, PressesAndRepeatsOfShortcutKeysAreKeptInOrder) {
  KeyPresses p;
  record_key_event(p, GLFW_KEY_RIGHT, GLFW_REPEAT, 0);
  record_key_event(p, GLFW_KEY_LEFT, GLFW_RELEASE, 0);
  record_key_event(p, GLFW_KEY_UNKNOWN, GLFW_PRESS, 0);
  record_key_event(p, GLFW_KEY_A, GLFW_PRESS, 0);             // no shortcut
  record_key_event(p, GLFW_KEY_LEFT_SHIFT, GLFW_PRESS, 0);    // a modifier alone
  // A press and its release inside one frame, as xdotool types, still counts.
  record_key_event(p, GLFW_KEY_5, GLFW_PRESS, GLFW_MOD_SHIFT);
  record_key_event(p, GLFW_KEY_5, GLFW_RELEASE, GLFW_MOD_SHIFT);
  record_key_event(p, GLFW_KEY_3, GLFW_PRESS, GLFW_MOD_CONTROL);
  EXPECT_EQ(p, (KeyPresses{{GLFW_KEY_RIGHT, false}, {GLFW_KEY_5, true}, {GLFW_KEY_3, false}}));
}

TEST(KeyCapture, AHeldKeyWaitsOnceButEveryPressCounts) {
  // Auto-repeats pile up behind a slow frame: they move once, not five times.
  KeyPresses held;
  record_key_event(held, GLFW_KEY_RIGHT, GLFW_PRESS, 0);
  for (int i = 0; i < 5; ++i) record_key_event(held, GLFW_KEY_RIGHT, GLFW_REPEAT, 0);
  EXPECT_EQ(build_key_queue(take_key_frame(held), ViewMode::Grid, 200.0f),
            (std::vector<KeyAction>{{K::Move, 1}}));
  EXPECT_TRUE(held.empty());
  // Still held after that frame: the next repeat moves again.
  record_key_event(held, GLFW_KEY_RIGHT, GLFW_REPEAT, 0);
  EXPECT_EQ(held.size(), 1u);
  // Distinct presses of one key are never merged; a repeat after another key is kept.
  EXPECT_EQ(typed({GLFW_KEY_RIGHT, GLFW_KEY_RIGHT, GLFW_KEY_RIGHT}).size(), 3u);
  KeyPresses mixed = typed({GLFW_KEY_RIGHT, GLFW_KEY_3});
  record_key_event(mixed, GLFW_KEY_RIGHT, GLFW_REPEAT, 0);
  EXPECT_EQ(mixed.size(), 3u);
}

struct FrameCase {
  std::string typed;
  std::vector<int> presses;
  std::vector<std::set<int>> frames;
};

TEST(KeyCapture, FramesTakePressesInOrderUpToTheFirstMergedOrReordered) {
  const int R = GLFW_KEY_RIGHT, L = GLFW_KEY_LEFT, E = GLFW_KEY_ENTER, S = GLFW_KEY_SPACE;
  const int k1 = GLFW_KEY_1, k2 = GLFW_KEY_2, k3 = GLFW_KEY_3, X = GLFW_KEY_X;
  const std::vector<FrameCase> cases = {
      {"3 Right: the rating first, the move waits", {k3, R}, {{k3}, {R}}},
      {"Right 3: the table's own order, one frame", {R, k3}, {{R, k3}}},
      {"Right Right Right", {R, R, R}, {{R}, {R}, {R}}},
      {"Enter Space: one row, one frame", {E, S}, {{E, S}}},
      {"Space Enter", {S, E}, {{S, E}}},
      {"Enter Enter: open, then close", {E, E}, {{E}, {E}}},
      {"1 3 2", {k1, k3, k2}, {{k1, k3}, {k2}}},
      {"Right Enter 3 X Left", {R, E, k3, X, L}, {{R, E, k3, X}, {L}}},
      {"3 Right 4 Right 5", {k3, R, GLFW_KEY_4, R, GLFW_KEY_5},
       {{k3}, {R, GLFW_KEY_4}, {R, GLFW_KEY_5}}},
  };
  for (const FrameCase& c : cases) EXPECT_EQ(frames_of(typed(c.presses)), c.frames) << c.typed;
  EXPECT_TRUE(frames_of({}).empty());
}

// Whether two presses share a frame must agree with the queue's own order:
// together, the queue applies them in the order typed; apart, together it
// would have applied the second first.
TEST(KeyCapture, FrameSplitsAgreeWithTheQueueOrder) {
  const std::vector<int> shortcut = {
      GLFW_KEY_RIGHT, GLFW_KEY_LEFT, GLFW_KEY_DOWN, GLFW_KEY_UP, GLFW_KEY_ENTER,
      GLFW_KEY_KP_ENTER, GLFW_KEY_SPACE, GLFW_KEY_ESCAPE, GLFW_KEY_C, GLFW_KEY_R,
      GLFW_KEY_0, GLFW_KEY_1, GLFW_KEY_2, GLFW_KEY_3, GLFW_KEY_4, GLFW_KEY_5,
      GLFW_KEY_X, GLFW_KEY_T, GLFW_KEY_F2, GLFW_KEY_G, GLFW_KEY_L};
  const std::set<int> confirm = {GLFW_KEY_ENTER, GLFW_KEY_KP_ENTER, GLFW_KEY_SPACE};
  for (ViewMode view : {ViewMode::Grid, ViewMode::Loupe}) {
    auto queue = [&](const KeyFrame& f) { return build_key_queue(f, view, 200.0f); };
    for (int a : shortcut) {
      for (int b : shortcut) {
        if (a == b || (confirm.count(a) && confirm.count(b))) continue;
        const std::vector<KeyAction> qa = queue(keys({a})), qb = queue(keys({b}));
        if (qa.empty() || qb.empty()) continue;  // not a shortcut in this view
        std::vector<KeyAction> in_order = qa, reversed = qb;
        in_order.insert(in_order.end(), qb.begin(), qb.end());
        reversed.insert(reversed.end(), qa.begin(), qa.end());
        const size_t n = frames_of(typed({a, b})).size();
        EXPECT_EQ(queue(keys({a, b})), n == 1 ? in_order : reversed) << a << " then " << b;
      }
    }
  }
}

TEST(KeyQueue, EnterAndSpaceConfirmOnce) {
  KeyPresses p = typed({GLFW_KEY_ENTER, GLFW_KEY_SPACE});
  EXPECT_EQ(build_key_queue(take_key_frame(p), ViewMode::Loupe, 200.0f),
            (std::vector<KeyAction>{{K::Confirm}}));
  EXPECT_TRUE(p.empty());
}

TEST(KeyQueue, ShiftIsTakenPerPress) {
  // Shift comes from the event's modifiers even when the toolkit saw none.
  KeyPresses p = typed({GLFW_KEY_1, GLFW_KEY_3}, GLFW_MOD_SHIFT);
  EXPECT_EQ(build_key_queue(take_key_frame(p), ViewMode::Grid, 200.0f),
            (std::vector<KeyAction>{{K::SetColor, 0, 1}, {K::SetColor, 0, 3}}));
  // Shift+1 then a plain 3 in the same frame: a label and a rating.
  record_key_event(p, GLFW_KEY_1, GLFW_PRESS, GLFW_MOD_SHIFT);
  record_key_event(p, GLFW_KEY_3, GLFW_PRESS, 0);
  EXPECT_EQ(build_key_queue(take_key_frame(p), ViewMode::Grid, 200.0f),
            (std::vector<KeyAction>{{K::SetColor, 0, 1}, {K::SetStars, 0, 3}}));
  EXPECT_EQ(build_key_queue(keys({GLFW_KEY_0}), ViewMode::Grid, 200.0f),
            (std::vector<KeyAction>{{K::SetStars, 0, 0}}));
  EXPECT_EQ(build_key_queue(keys({GLFW_KEY_0}, true), ViewMode::Grid, 200.0f),
            (std::vector<KeyAction>{{K::SetColor, 0, 0}}));
}

TEST(KeyQueue, CtrlNeitherBlocksNorChangesAShortcut) {
  KeyPresses p = typed({GLFW_KEY_X}, GLFW_MOD_CONTROL);
  EXPECT_EQ(build_key_queue(take_key_frame(p), ViewMode::Grid, 200.0f),
            (std::vector<KeyAction>{{K::ToggleReject}}));
}

const std::initializer_list<int> kEveryKey = {
    GLFW_KEY_L, GLFW_KEY_G, GLFW_KEY_F2, GLFW_KEY_T, GLFW_KEY_X, GLFW_KEY_5, GLFW_KEY_4, GLFW_KEY_3, GLFW_KEY_2,
    GLFW_KEY_1, GLFW_KEY_0, GLFW_KEY_R, GLFW_KEY_C, GLFW_KEY_ESCAPE, GLFW_KEY_SPACE,
    GLFW_KEY_UP, GLFW_KEY_DOWN, GLFW_KEY_LEFT, GLFW_KEY_RIGHT};

TEST(KeyQueue, FixedOrderAndViewConditions) {
  const std::vector<KeyAction> digits = {{K::SetStars, 0, 0}, {K::SetStars, 0, 1},
                                         {K::SetStars, 0, 2}, {K::SetStars, 0, 3},
                                         {K::SetStars, 0, 4}, {K::SetStars, 0, 5}};
  auto expect = [&](std::vector<KeyAction> head, std::vector<KeyAction> mid) {
    head.insert(head.end(), mid.begin(), mid.end());
    head.insert(head.end(), digits.begin(), digits.end());
    head.insert(head.end(), {{K::ToggleReject}, {K::ToggleTag}, {K::OpenRename}, {K::ShowGrid}, {K::ShowLoupe}});
    return head;
  };
  const KeyFrame all = keys(kEveryKey);
  // Grid: Up and Down move by the row step; no Escape, no crop.
  EXPECT_EQ(build_key_queue(all, ViewMode::Grid, 200.0f),
            expect({{K::Move, 1}, {K::Move, -1}, {K::Move, 6}, {K::Move, -6}, {K::Confirm}},
                   {{K::Compare}}));
  // Loupe: no Up or Down; Escape and R count. That is the longest queue (19 keys).
  EXPECT_EQ(build_key_queue(all, ViewMode::Loupe, 200.0f),
            expect({{K::Move, 1}, {K::Move, -1}, {K::Confirm}, {K::Back}},
                   {{K::Compare}, {K::Crop}}));
  EXPECT_EQ(build_key_queue(all, ViewMode::Compare, 200.0f),
            expect({{K::Move, 1}, {K::Move, -1}, {K::Confirm}, {K::Back}}, {{K::Compare}}));
  EXPECT_TRUE(build_key_queue(KeyFrame{}, ViewMode::Grid, 200.0f).empty());
}

TEST(KeyQueue, RowStepIgnoresTheGridWidth) {
  EXPECT_EQ(row_step(200.0f), 6);    // floor(1400 / 224)
  EXPECT_EQ(row_step(100.0f), 11);   // floor(1400 / 124)
  EXPECT_EQ(row_step(1400.0f), 1);   // floor(1400 / 1424) = 0 → at least 1
  EXPECT_EQ(row_step(1376.0f), 1);   // exactly 1
}

}  // namespace
}  // namespace vt
