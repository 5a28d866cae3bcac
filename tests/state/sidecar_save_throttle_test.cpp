/*
 * Checks the save throttle. save_due is true only when there is something to save and strictly
 * more than the pace has passed since the last save: half a second by default, or kSaveRetryPace
 * after a failed save. save_wake turns the same rule into a repaint plan that wakes the loop one
 * millisecond after that point. A clock reading earlier than the last save counts as no time
 * passed.
 */
#include <gtest/gtest.h>

#include "state/sidecar_save.h"

using namespace vt;
using namespace std::chrono_literals;

TEST(SaveThrottle, StrictlyMoreThanHalfASecond) {
  const SteadyTime t0 = SteadyTime(std::chrono::seconds(1000));
  EXPECT_FALSE(save_due(true, t0, t0));
  EXPECT_FALSE(save_due(true, t0, t0 + 200ms));
  EXPECT_FALSE(save_due(true, t0, t0 + 500ms));  // exactly 500 ms: not yet
  EXPECT_TRUE(save_due(true, t0, t0 + 500ms + 1ns));
  EXPECT_TRUE(save_due(true, t0, t0 + 3s));
  EXPECT_FALSE(save_due(false, t0, t0 + 3s));   // nothing to save
  EXPECT_FALSE(save_due(true, t0, t0 - 10s));   // clock before the last save counts as 0
}

TEST(SaveThrottle, LoopWakesJustAfterTheHalfSecond) {
  const SteadyTime t0 = SteadyTime(std::chrono::seconds(1000));
  EXPECT_EQ(save_wake(false, t0, t0 + 100ms), RepaintPlan::idle());
  // 200 ms in: 300 ms remain; one more millisecond makes it strictly past.
  EXPECT_EQ(save_wake(true, t0, t0 + 200ms), RepaintPlan::after(301));
  // At exactly 500 ms nothing is due yet, so the loop must still wait one more millisecond to be
  // strictly past.
  EXPECT_EQ(save_wake(true, t0, t0 + 500ms), RepaintPlan::after(1));
  EXPECT_EQ(save_wake(true, t0, t0 + 501ms), RepaintPlan::at_once());
  // The clock one second before the last save counts as 0 ms elapsed, so the wait is the full 500
  // ms plus the 1 ms that makes it strictly past.
  EXPECT_EQ(save_wake(true, t0, t0 - 1s), RepaintPlan::after(501));
}

TEST(SaveThrottle, AfterAFailedSaveTheRetryComesAtItsOwnPace) {
  const SteadyTime t0 = SteadyTime(std::chrono::seconds(1000));
  EXPECT_FALSE(save_due(true, t0, t0 + 2s, kSaveRetryPace));
  EXPECT_FALSE(save_due(true, t0, t0 + 3s, kSaveRetryPace));  // exactly the pace: not yet
  EXPECT_TRUE(save_due(true, t0, t0 + 3s + 1ns, kSaveRetryPace));
  // The retry pace is three seconds here, as the exact-pace case above shows: at 1 s in, 3000 -
  // 1000 + 1 = 2001 ms remain.
  EXPECT_EQ(save_wake(true, t0, t0 + 1s, kSaveRetryPace), RepaintPlan::after(2001));
  EXPECT_EQ(save_wake(true, t0, t0 + 4s, kSaveRetryPace), RepaintPlan::at_once());
}
